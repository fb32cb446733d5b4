// What the size limit deletes, step by step, on a real history: whole ended sweeps and
// exchanges outside sweeps, oldest first; never a running sweep; the outbox last, counted.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "history/HistoryFile.h"
#include "history/OldestRows.h"

namespace fs = std::filesystem;

namespace {

TEST(OldestRows, WholeSweepsOldestFirstTheRunningOneNeverAndTheOutboxLast) {
  const fs::path path = fs::temp_directory_path() / ("velnor-oldest-" + std::to_string(::getpid()) + ".sqlite");
  fs::remove(path);
  std::string reason;
  auto db = OpenHistoryForWriting(path.string(), &reason);
  ASSERT_TRUE(db) << reason;
  // Sweep 1 ended (exchanges 1-3), sweep 2 still running in another writer (4 and 6), exchange
  // 5 outside sweeps, sweep 3 ended (7-8); the broker has exchanges up to 5 and sweep 1.
  ASSERT_TRUE(db->Execute(R"sql(
    INSERT INTO sessions(started_ns) VALUES (1);
    INSERT INTO sweeps(session, started_ns, ended_ns, outcome) VALUES (1, 1, 2, 'complete');
    INSERT INTO sweeps(session, started_ns) VALUES (1, 3);
    INSERT INTO sweeps(session, started_ns, ended_ns, outcome) VALUES (1, 4, 5, 'complete');
    INSERT INTO exchanges(session, sweep, sensor, trigger, requested_ns, outcome) VALUES
      (1, 1, '0', 'sweep', 1, 'frame'), (1, 1, '1', 'sweep', 1, 'frame'), (1, 1, '2', 'sweep', 1, 'frame'),
      (1, 2, '0', 'sweep', 3, 'frame'), (1, NULL, '5', 'key', 3, 'frame'), (1, 2, '1', 'sweep', 3, 'frame'),
      (1, 3, '0', 'sweep', 4, 'frame'), (1, 3, '1', 'sweep', 4, 'frame');
    CREATE TABLE lab_acknowledged (broker TEXT NOT NULL, bench TEXT NOT NULL, exchange INTEGER NOT NULL DEFAULT 0,
      sweep INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (broker, bench));
    INSERT INTO lab_acknowledged VALUES ('b', 'n', 5, 1);
  )sql",
                          &reason))
      << reason;
  struct Step {
    std::int64_t rows;
    OldestRowsDeleted deleted;
    const char* left;  // the exchanges' ids after the step
  };
  const Step steps[] = {
      {1, {3, 1, 0}, "4,5,6,7,8"},  // the oldest, whole, though one row was asked for
      {100, {1, 0, 0}, "4,6,7,8"},  // what is sent; the running sweep stays
      {100, {2, 1, 2}, "4,6"},      // nothing sent is left: the outbox, counted
      {100, {0, 0, 0}, "4,6"},      // only the running sweep: nothing goes
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.left);
    const auto deleted = DeleteOldestRows(*db, step.rows, &reason);
    ASSERT_TRUE(deleted) << reason;
    EXPECT_EQ(deleted->exchanges, step.deleted.exchanges);
    EXPECT_EQ(deleted->sweeps, step.deleted.sweeps);
    EXPECT_EQ(deleted->unsent, step.deleted.unsent);
    SqliteStatement left(*db, "SELECT group_concat(id) FROM (SELECT id FROM exchanges ORDER BY id)");
    ASSERT_EQ(left.Step(), SQLITE_ROW);
    EXPECT_EQ(left.Text(0), step.left);
  }
  EXPECT_EQ(db->QueryInteger("SELECT count(*) FROM sweeps WHERE outcome IS NULL"), 1);
  db.reset();
  fs::remove(path);
  fs::remove(path.string() + "-wal");
  fs::remove(path.string() + "-shm");
}

}  // namespace
