// The trend's value scale: the range it shows for the columns drawn, and where a value lands.
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/qt/TrendAxes.h"

namespace {

// Only min and max change between the columns built here.
TrendColumn Column(double min, double max) { return {1, min, max, 1, 2}; }

struct ScaleRow {
  const char* what;
  std::map<char, std::vector<TrendColumn>> columns;
  double low;
  double high;
};

// The margin is one twentieth of the range on each side. For example, "two sensors" spans -10..20,
// a width of 30, so 1.5 is added each side. A flat 7..7 is first widened to 6..8, whose margin is
// 0.1, giving 5.9..8.1. With nothing to draw, the range 0..1 gives -0.05..1.05.
TEST(TrendAxes, TheScaleHoldsEveryColumnWithAMarginOfAWidthsTwentiethEachSide) {
  const ScaleRow rows[] = {
      {"nothing to draw", {}, -0.05, 1.05},
      {"only empty columns", {{'5', {TrendColumn{}, TrendColumn{}}}}, -0.05, 1.05},
      {"one sensor", {{'5', {Column(0, 4), TrendColumn{}, Column(2, 10)}}}, -0.5, 10.5},
      {"two sensors", {{'5', {Column(10, 20)}}, {'A', {Column(-10, 0)}}}, -11.5, 21.5},
      {"a flat series: one each side", {{'5', {Column(7, 7), Column(7, 7)}}}, 5.9, 8.1},
  };
  for (const ScaleRow& row : rows) {
    const TrendScale scale = ScaleOf(row.columns);
    EXPECT_DOUBLE_EQ(scale.low, row.low) << row.what;
    EXPECT_DOUBLE_EQ(scale.high, row.high) << row.what;
  }
}

TEST(TrendAxes, AValueLandsUpThePlotFromItsBottomRowToItsTopRow) {
  const QRect plot(72, 8, 400, 101);  // rows 8..108
  const TrendScale scale{0, 100};
  EXPECT_EQ(scale.YOf(0, plot), 108);
  EXPECT_EQ(scale.YOf(100, plot), 8);
  // 108 - 50 * 100 / 100 = 58.
  EXPECT_EQ(scale.YOf(50, plot), 58);
  // 108 - 25.4 = 82.6, which rounds to 83.
  EXPECT_EQ(scale.YOf(25.4, plot), 83);  // rounded to the nearest row
}

TEST(TrendAxes, ThePlotLeavesTheAxesTheirRoomAndIsNeverEmpty) {
  // 72 columns are left on the left and 8 on the right, with 8 rows above and 22 below.
  EXPECT_EQ(TrendPlotRect(QSize(640, 220)), QRect(72, 8, 560, 190));
  // A window too small for the axes still gets a 1x1 plot.
  EXPECT_EQ(TrendPlotRect(QSize(10, 10)), QRect(72, 8, 1, 1));
}

}  // namespace
