/*
 * Tests HistoryPages, the read side of a history file. It covers paging newest first below or
 * above an id, decoding every column of one row, counting and positioning rows under an
 * ExchangeFilter, streaming stored frames oldest first, reading while another connection holds a
 * write transaction, and refusing files that are not histories. The fixture writes ten exchanges
 * with MadeHistory and keeps one open HistoryPages. HistoryFilterTest reuses that fixture with
 * each filter case. It checks the same expected ids three ways: one large Older page, Older
 * chained two rows at a time, and FromPosition with CountNewerThan at every position.
 */
#include "history/HistoryPages.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>

#include "history/MadeHistory.h"
#include "support/ScopedWorkDir.h"

namespace {

// Nanoseconds per second, the unit of requestedNs and storedNs.
constexpr std::int64_t kSecond = 1'000'000'000;

// Ten exchanges, one a second: sensors 5, 6, 5, ... ; every third a time-out.
class HistoryPagesTest : public testing::Test {
 protected:
  void SetUp() override {
    MadeHistory history(path_);
    std::vector<MadeExchange> rows;
    for (int i = 0; i < 10; ++i) {
      MadeExchange row;
      // Index i becomes id i + 1, requested at (100 + i) seconds; id 5, for example, is requested
      // at 104 s.
      row.requestedNs = (100 + i) * kSecond;
      row.sensor = i % 2 == 0 ? '5' : '6';
      // Indexes 2, 5 and 8 are ids 3, 6 and 9. MadeHistory gives these no stored time and no
      // frame, whatever RampFrame put in the row.
      row.outcome = i % 3 == 2 ? "timeout" : "frame";
      row.frame = RampFrame(4, i);
      // Ids 5 to 10 belong to sweep 7, and ids 1 to 4 have none.
      if (i >= 4) row.sweep = 7;
      rows.push_back(row);
    }
    history.Add(rows);
    std::string reason;
    pages_ = HistoryPages::Open(path_, &reason);
    ASSERT_TRUE(pages_) << reason;
  }

  static std::vector<std::int64_t> Ids(const std::vector<ExchangeRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& row : rows) ids.push_back(row.id);
    return ids;
  }

  // Exchange `id` as the view reads it: the one row of the page below `id + 1`, if it is `id`.
  std::optional<ExchangeRow> Row(std::int64_t id) {
    // Older returns ids strictly below the bound, so a bound of id + 1 puts `id` first if it
    // exists. If it was missing, the first row would be an older id, which is why the id is
    // compared.
    auto rows = pages_->Older({}, id + 1, 1);
    if (rows.size() != 1 || rows.front().id != id) return std::nullopt;
    return std::move(rows.front());
  }

  ScopedWorkDir dir_;
  std::string path_ = (dir_.Path() / "history.sqlite").string();
  std::unique_ptr<HistoryPages> pages_;
};

TEST_F(HistoryPagesTest, PagesGoNewestFirstFromWhereTheLastEnded) {
  // The bound is exclusive: a page below 7 starts at 6, and the last page holds only the two ids
  // that remain.
  EXPECT_EQ(Ids(pages_->Older({}, std::nullopt, 4)), (std::vector<std::int64_t>{10, 9, 8, 7}));
  EXPECT_EQ(Ids(pages_->Older({}, 7, 4)), (std::vector<std::int64_t>{6, 5, 4, 3}));
  EXPECT_EQ(Ids(pages_->Older({}, 3, 4)), (std::vector<std::int64_t>{2, 1}));
  // Newer takes the ids just above 6, up to three of them, and still returns them newest first.
  EXPECT_EQ(Ids(pages_->Newer({}, 6, 3)), (std::vector<std::int64_t>{9, 8, 7}));
  EXPECT_EQ(pages_->NewestId(), 10);
  EXPECT_EQ(pages_->OldestId(), 1);
}

TEST_F(HistoryPagesTest, ARowDecodedAsItWasKept) {
  const auto row = Row(5);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->requestedNs, 104 * kSecond);
  // MadeHistory sets a frame's stored time to its request time plus 1 ms, that is 1000000 ns.
  EXPECT_EQ(row->storedNs, 104 * kSecond + 1000000);
  // Port, device and trigger are not set in SetUp, so these are the values MadeExchange starts
  // with.
  EXPECT_EQ(row->port, "COM1");
  EXPECT_EQ(row->device, "tty:ttyS0");
  EXPECT_EQ(row->sensor, '5');
  EXPECT_EQ(row->trigger, "button");
  EXPECT_EQ(row->sweep, 7);
  EXPECT_EQ(row->outcome, "frame");
  EXPECT_EQ(row->frame, RampFrame(4, 4));
  const auto timeout = Row(3);
  ASSERT_TRUE(timeout);
  EXPECT_EQ(timeout->outcome, "timeout");
  // Id 3 timed out and is older than the sweep rows, so it has no stored time, no sweep and an
  // empty frame.
  EXPECT_FALSE(timeout->storedNs);
  EXPECT_FALSE(timeout->sweep);
  EXPECT_TRUE(timeout->frame.empty());
  // With a bound of 12, the first row is id 10, which does not match 11, so no row is returned.
  EXPECT_FALSE(Row(11));
}

struct FilterCase {
  const char* name;
  ExchangeFilter selection;
  std::vector<std::int64_t> ids;  // newest first
};

// The first field is a string of sensor characters, so "65" takes both sensors and "T" takes none.
// SensorAndOutcome keeps sensor '5' (odd ids 1, 3, 5, 7, 9) minus the time-outs 3 and 9. TimeSpan
// runs from 103 s, which is id 4 and included, to 106 s, which is id 7 and excluded.
const FilterCase kFilterCases[] = {
    {"Everything", {}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {"OneSensor", {"6"}, {10, 8, 6, 4, 2}},
    {"TwoSensors", {"65"}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {"AnotherSensor", {"T"}, {}},
    {"Outcome", {"", {"timeout"}}, {9, 6, 3}},
    {"SensorAndOutcome", {"5", {"frame"}}, {7, 5, 1}},
    // Since is taken, until is not.
    {"TimeSpan", {"", {}, 103 * kSecond, 106 * kSecond}, {6, 5, 4}},
    {"NewestIdFixed", {"", {}, std::nullopt, std::nullopt, 4}, {4, 3, 2, 1}},
};

class HistoryFilterTest : public HistoryPagesTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(HistoryFilterTest, TheRowsAFilterTakesCountedAndPaged) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(pages_->Count(c.selection), static_cast<std::int64_t>(c.ids.size()));
  EXPECT_EQ(Ids(pages_->Older(c.selection, std::nullopt, 100)), c.ids);
  // Two rows a page, each page after the last row of the one before.
  std::vector<std::int64_t> paged;
  std::optional<std::int64_t> below;
  // Paging stops at the first empty page, and each new page starts below the last id of the one
  // before.
  for (auto page = pages_->Older(c.selection, below, 2); !page.empty(); page = pages_->Older(c.selection, below, 2)) {
    for (const auto& row : page) paged.push_back(row.id);
    below = page.back().id;
  }
  EXPECT_EQ(paged, c.ids);
  // Any position, from either end.
  const auto total = static_cast<std::int64_t>(c.ids.size());
  for (std::int64_t position = 0; position < total; ++position) {
    // FromPosition takes the filter's total as well as the position, and at most three rows are
    // asked for.
    const auto rows = pages_->FromPosition(c.selection, position, total, 3);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().id, c.ids[static_cast<std::size_t>(position)]) << position;
    // Near the end of the list, fewer than three rows are left: total - position of them.
    EXPECT_EQ(static_cast<std::int64_t>(rows.size()), std::min<std::int64_t>(3, total - position));
    // Counting the rows newer than the row at position p must give p, so positions and counts
    // agree under every filter.
    EXPECT_EQ(pages_->CountNewerThan(c.selection, rows.front().id), position);
  }
}

INSTANTIATE_TEST_SUITE_P(Filters, HistoryFilterTest, testing::ValuesIn(kFilterCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HistoryPagesTest, EveryStoredFrameOldestFirst) {
  std::vector<std::int64_t> ids;
  std::vector<char> sensors;
  // Returning true from the callback keeps the walk going, and the call itself reports success.
  ASSERT_TRUE(pages_->ForEachFrame(
      {"5"}, [&](std::int64_t id, std::int64_t requestedNs, char sensor, std::span<const std::uint8_t> frame) {
        ids.push_back(id);
        sensors.push_back(sensor);
        // Id n is index n - 1, requested at (100 + n - 1) seconds, with RampFrame(4, n - 1) as its
        // frame.
        EXPECT_EQ(requestedNs, (99 + id) * kSecond);
        EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.end()), RampFrame(4, static_cast<int>(id - 1)));
        return true;
      }));
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 5, 7}));  // 3 and 9 timed out
  EXPECT_EQ(sensors, (std::vector<char>{'5', '5', '5'}));
}

TEST_F(HistoryPagesTest, ReadsWhileAWriterHoldsItsTransaction) {
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &writer), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock, and the insert stays uncommitted while the reader
  // counts.
  ASSERT_EQ(sqlite3_exec(writer,
                         "BEGIN IMMEDIATE; INSERT INTO exchanges(session, sensor, trigger, requested_ns, "
                         "outcome) VALUES (1, '0', 'key', 1, 'timeout')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(pages_->Count({}), 10);  // the write is not committed yet, and does not block
  ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(writer);
  // After the commit the same HistoryPages sees 11 rows, so it does not keep an old snapshot
  // between calls.
  EXPECT_EQ(pages_->Count({}), 11);
}

TEST(HistoryPagesOpen, SaysWhyAFileCannotBeRead) {
  ScopedWorkDir dir;
  std::string reason;
  // A path that does not exist is refused, and the reason is filled in.
  EXPECT_FALSE(HistoryPages::Open((dir.Path() / "missing.sqlite").string(), &reason));
  EXPECT_FALSE(reason.empty());
  { std::ofstream((dir.Path() / "text.sqlite").string()) << "no database here, just some text that is long enough\n"; }
  reason.clear();
  EXPECT_FALSE(HistoryPages::Open((dir.Path() / "text.sqlite").string(), &reason));
  // rfind with position 0 tests that the reason starts with the prefix.
  EXPECT_EQ(reason.rfind("not a Velnor history", 0), 0u) << reason;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir.Path() / "other.sqlite").string().c_str(), &other), SQLITE_OK);
  // A real SQLite database with some other table is refused with the same prefix as plain text.
  ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  reason.clear();
  EXPECT_FALSE(HistoryPages::Open((dir.Path() / "other.sqlite").string(), &reason));
  EXPECT_EQ(reason.rfind("not a Velnor history", 0), 0u) << reason;
}

}  // namespace
