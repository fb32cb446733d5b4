/*
 * Checks how trend points are binned into columns and written as CSV. Each column gets a count, a
 * minimum, a maximum and the ids of the points behind them. The parameterised cases cover points
 * that share a column, fall outside the span or leave a column empty. Two single tests cover spans
 * of years in nanoseconds and the CSV rows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "hosts/qt/trend/TrendColumns.h"
#include "hosts/qt/trend/TrendSeries.h"

namespace {

struct ColumnCase {
  const char* name;
  std::vector<TrendPoint> points;
  std::int64_t from;
  std::int64_t to;
  int columns;
  // count, min, max, minId, maxId per column
  std::vector<TrendColumn> expected;
};

// Points read {time, id, value}. In MinAndMaxOfAColumn, 0..10 over 2 columns makes each column 5
// wide, so times 0 to 3 give min -3 (id 2) and max 8, and the tie between ids 3 and 4 keeps id 3,
// the first. The span's end is excluded, so time 100 of 0..100 falls in no column.
const ColumnCase kColumnCases[] = {
    {"OnePointPerColumn",
     {{0, 1, 5}, {10, 2, 7}, {20, 3, 9}},
     0,
     30,
     3,
     {{1, 5, 5, 1, 1}, {1, 7, 7, 2, 2}, {1, 9, 9, 3, 3}}},
    {"MinAndMaxOfAColumn",
     {{0, 1, 5}, {1, 2, -3}, {2, 3, 8}, {3, 4, 8}, {9, 5, 0}},
     0,
     10,
     2,
     {{4, -3, 8, 2, 3}, {1, 0, 0, 5, 5}}},
    {"PointsOutsideTheSpanAreLeftOut",
     {{-5, 1, 100}, {0, 2, 1}, {99, 3, 2}, {100, 4, 100}},
     0,
     100,
     4,
     {{1, 1, 1, 2, 2}, {}, {}, {1, 2, 2, 3, 3}}},
    {"AnEmptyColumnBetween", {{0, 1, 1}, {25, 2, 2}}, 0, 30, 3, {{1, 1, 1, 1, 1}, {}, {1, 2, 2, 2, 2}}},
    {"NoSpan", {{0, 1, 1}}, 5, 5, 2, {{}, {}}},
    {"NoColumns", {{0, 1, 1}}, 0, 10, 0, {}},
};

class TrendColumnsTest : public testing::TestWithParam<ColumnCase> {};

TEST_P(TrendColumnsTest, OneMinimumAndMaximumPerColumn) {
  const ColumnCase& c = GetParam();
  const auto bins = BinIntoColumns(c.points, c.from, c.to, c.columns);
  ASSERT_EQ(bins.size(), c.expected.size());
  for (std::size_t i = 0; i < bins.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bins[i].count, c.expected[i].count);
    // An empty column's min, max and ids are left unchecked.
    if (c.expected[i].count == 0) continue;
    EXPECT_EQ(bins[i].min, c.expected[i].min);
    EXPECT_EQ(bins[i].max, c.expected[i].max);
    EXPECT_EQ(bins[i].minId, c.expected[i].minId);
    EXPECT_EQ(bins[i].maxId, c.expected[i].maxId);
  }
}

INSTANTIATE_TEST_SUITE_P(Points, TrendColumnsTest, testing::ValuesIn(kColumnCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Two years are about 6.3e16 ns, and that times 4000 columns is about 2.5e20, beyond the int64
// range, yet these columns must come out exact. A time before the span gets a negative column
// rather than a clamped one.
TEST(TrendColumns, SpansOfYearsInNanosecondsKeepTheirColumns) {
  const std::int64_t year = 365LL * 24 * 3600 * 1000000000LL;
  const std::int64_t from = 1'700'000'000'000'000'000LL;
  const std::vector<TrendPoint> points = {{from, 1, 1}, {from + year, 2, 2}, {from + 2 * year - 1, 3, 3}};
  const auto bins = BinIntoColumns(points, from, from + 2 * year, 4000);
  EXPECT_EQ(bins[0].count, 1);
  EXPECT_EQ(bins[2000].count, 1);
  EXPECT_EQ(bins[3999].count, 1);
  EXPECT_EQ(ColumnOf(from + year, from, from + 2 * year, 4000), 2000);
  EXPECT_EQ(ColumnOf(from - year, from, from + 2 * year, 4000), -2000);
}

// Only times in [t0, t0 + 1 s) are written, so t0 - 1 and t0 + 1 s drop out of the CSV, while
// TimeSpanOf spans every point of every sensor.
TEST(TrendCsv, ThePointsWithinTheSpanSensorBySensor) {
  TrendSeries series;
  const std::int64_t t0 = 1'765'548'180'120'000'000LL;  // 2025-12-12T14:03:00.120Z
  series['5'] = {{t0, 11, 1.5}, {t0 + 1'000'000'000, 12, 2}};
  series['A'] = {{t0 - 1, 10, 7}, {t0 + 500'000'000, 13, 300}};
  EXPECT_EQ(TrendCsv(series, Figure::SumOfSquares, t0, t0 + 1'000'000'000),
            "requested_utc,id,sensor,sum_of_squares\r\n"
            "2025-12-12T14:03:00.120Z,11,5,1.5\r\n"
            "2025-12-12T14:03:00.620Z,13,A,300\r\n");
  EXPECT_EQ(TimeSpanOf(series), std::make_pair(t0 - 1, t0 + 1'000'000'000));
}

}  // namespace
