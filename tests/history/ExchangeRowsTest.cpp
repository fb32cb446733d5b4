/*
 * Tests that ExchangeRows presents the exchanges of a history file as a list indexed by position,
 * newest first, read through a HistoryPages reader. Each test starts from a fresh file of kRows
 * exchanges written by MadeHistory in SetUp. Some tests then change the file with raw SQL before
 * opening it. Each position's id is compared against the ids that NewestFirst computes from the
 * same rule the data or filter follows. Beyond plain indexing, the tests cover gaps in the ids, a
 * sensor filter, how many pages scrolling reads, that rows written after construction stay out,
 * and PositionOf.
 */
#include "history/ExchangeRows.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <random>

#include "history/MadeHistory.h"
#include "support/ScopedWorkDir.h"

namespace {

constexpr std::int64_t kRows = 1234;  // six full pages and a part

// Exchange i (id i + 1) is sensor '0' + i % 3.
class ExchangeRowsTest : public testing::Test {
 protected:
  void SetUp() override {
    MadeHistory history(path_);
    // The callback gets a zero-based index while SQLite numbers ids from 1, so index i becomes id
    // i + 1 with requestedNs 1000 + i, and sensors cycle '0', '1', '2'.
    history.AddMany(kRows, [](std::int64_t i) {
      MadeExchange row;
      row.requestedNs = 1000 + i;
      row.sensor = static_cast<char>('0' + i % 3);
      row.frame = RampFrame(2, static_cast<int>(i));
      return row;
    });
  }

  std::unique_ptr<HistoryPages> Open() {
    std::string reason;
    auto pages = HistoryPages::Open(path_, &reason);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failed open still returns null to the caller.
    EXPECT_TRUE(pages) << reason;
    return pages;
  }

  // Opens its own connection, so the change is made beside any HistoryPages already open on the
  // file, as another process would make it.
  void Execute(const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // Every position in a shuffled order, and each against the ids expected newest first.
  static void ExpectRows(ExchangeRows& rows, const std::vector<std::int64_t>& ids) {
    ASSERT_EQ(rows.Size(), static_cast<std::int64_t>(ids.size()));
    std::vector<std::int64_t> positions(ids.size());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<std::int64_t>(i);
    // The fixed seed gives the same order on every run, so a failure can be replayed, while the
    // random order shows that At does not rely on being called in sequence.
    std::shuffle(positions.begin(), positions.end(), std::mt19937(7));
    for (const std::int64_t position : positions) {
      const ExchangeRow* row = rows.At(position);
      ASSERT_NE(row, nullptr) << position;
      EXPECT_EQ(row->id, ids[static_cast<std::size_t>(position)]) << position;
    }
    // One past the end and -1 must both give null rather than a row.
    EXPECT_EQ(rows.At(static_cast<std::int64_t>(ids.size())), nullptr);
    EXPECT_EQ(rows.At(-1), nullptr);
  }

  ScopedWorkDir dir_;
  std::string path_ = (dir_.Path() / "history.sqlite").string();
};

// Walks ids from `rows` down to 1 and keeps those `take` accepts, which is the newest-first order
// the list should show when ids run unbroken from 1.
std::vector<std::int64_t> NewestFirst(std::int64_t rows, const std::function<bool(std::int64_t id)>& take) {
  std::vector<std::int64_t> ids;
  for (std::int64_t id = rows; id >= 1; --id)
    if (take(id)) ids.push_back(id);
  return ids;
}

TEST_F(ExchangeRowsTest, EveryPositionInAnyOrder) {
  auto pages = Open();
  ExchangeRows rows(*pages, {});
  ExpectRows(rows, NewestFirst(kRows, [](std::int64_t) { return true; }));
}

TEST_F(ExchangeRowsTest, EveryPositionWithGapsInTheIds) {
  Execute("DELETE FROM exchanges WHERE id % 7 = 0 OR id BETWEEN 300 AND 500");
  auto pages = Open();
  ExchangeRows rows(*pages, {});
  // The predicate is the negation of the DELETE's condition, so the expected ids skip exactly the
  // removed ones.
  ExpectRows(rows, NewestFirst(kRows, [](std::int64_t id) { return id % 7 != 0 && (id < 300 || id > 500); }));
}

TEST_F(ExchangeRowsTest, EveryPositionOfAFilter) {
  auto pages = Open();
  ExchangeRows rows(*pages, {"2"});
  // Sensor '2' is written for index i with i % 3 == 2, that is (id - 1) % 3 == 2: ids 3, 6, 9 and
  // so on.
  ExpectRows(rows, NewestFirst(kRows, [](std::int64_t id) { return (id - 1) % 3 == 2; }));
}

TEST_F(ExchangeRowsTest, ScrollingReadsOnePagePerPageAndTheEndAtOnce) {
  auto pages = Open();
  ExchangeRows rows(*pages, {"1"});  // a filter: no shortcut by id
  // Asking for the last position first must cost a single page read. The later scroll from 0 must
  // then read each page once, except that the last page is still held, so the total is Size
  // divided by kPageRows, rounded up.
  ASSERT_NE(rows.At(rows.Size() - 1), nullptr);
  EXPECT_EQ(rows.PagesRead(), 1);
  for (std::int64_t position = 0; position < rows.Size(); ++position) ASSERT_NE(rows.At(position), nullptr);
  // The last page was kept from the first read.
  EXPECT_EQ(rows.PagesRead(), (rows.Size() + ExchangeRows::kPageRows - 1) / ExchangeRows::kPageRows);
}

TEST_F(ExchangeRowsTest, RowsWrittenAfterOpeningStayOut) {
  auto pages = Open();
  ExchangeRows rows(*pages, {});
  Execute(
      "INSERT INTO exchanges(session, sensor, trigger, requested_ns, outcome) VALUES (1, '0', 'key', 1, 'timeout')");
  // The list built before the insert keeps its size, and position 0 is still id kRows rather than
  // the new id kRows + 1.
  EXPECT_EQ(rows.Size(), kRows);
  EXPECT_EQ(rows.At(0)->id, kRows);
  // A second ExchangeRows over the same HistoryPages sees the new row, so the fixed extent belongs
  // to each ExchangeRows and not to the reader.
  ExchangeRows reopened(*pages, {});
  EXPECT_EQ(reopened.Size(), kRows + 1);
}

TEST_F(ExchangeRowsTest, ThePositionOfAnExchange) {
  auto pages = Open();
  ExchangeRows all(*pages, {});
  EXPECT_EQ(all.PositionOf(kRows), 0);
  EXPECT_EQ(all.PositionOf(1), kRows - 1);
  EXPECT_EQ(all.PositionOf(kRows + 1), std::nullopt);
  ExchangeRows sensor1(*pages, {"1"});
  // Index 1, id 2, is the first row written with sensor '1'.
  EXPECT_EQ(sensor1.PositionOf(2), sensor1.Size() - 1);  // the oldest of sensor 1
  // Id 3 is index 2, so its sensor is '2' and it is absent from this list.
  EXPECT_EQ(sensor1.PositionOf(3), std::nullopt);        // sensor 2's
}

}  // namespace
