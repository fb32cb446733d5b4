/*
 * Builds history files for tests. The constructor removes any earlier file with its -wal and -shm
 * companions, creates a fresh history through OpenHistoryForWriting, and inserts session 1, which
 * every exchange added later belongs to. AddMany inserts rows made by a callback through one
 * prepared statement, in transactions of up to 50000 rows. Add feeds a vector through AddMany and
 * returns the last id. RampFrame makes frames of a length byte followed by rising samples.
 */
#include "history/MadeHistory.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "history/HistoryFile.h"

namespace {

// SQLITE_DONE and SQLITE_ROW count as success too, so step results can pass through the same
// check; anything else throws with SQLite's message.
void Check(sqlite3* db, int result) {
  if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW)
    throw std::runtime_error(std::string("history: ") + sqlite3_errmsg(db));
}

}  // namespace

MadeHistory::MadeHistory(const std::string& path) {
  // Deleting the companions too means nothing left from an earlier run is opened alongside the new
  // file.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  std::string reason;
  auto db = OpenHistoryForWriting(path, &reason);
  if (!db) throw std::runtime_error("history: " + reason);
  db_ = std::move(*db);
  Check(db_.get(),
        sqlite3_exec(db_.get(), "INSERT INTO sessions(id, started_ns, host, version) VALUES (1, 0, 'bench', 'test')",
                     nullptr, nullptr, nullptr));
}

MadeHistory::~MadeHistory() = default;

std::int64_t MadeHistory::Add(const std::vector<MadeExchange>& rows) {
  AddMany(static_cast<std::int64_t>(rows.size()), [&](std::int64_t i) { return rows[static_cast<std::size_t>(i)]; });
  // The id SQLite gave the last inserted row; with an empty vector nothing is inserted by this
  // call.
  return sqlite3_last_insert_rowid(db_.get());
}

void MadeHistory::AddMany(std::int64_t count, const std::function<MadeExchange(std::int64_t)>& make) {
  constexpr std::int64_t kBatch = 50000;
  sqlite3_stmt* raw = nullptr;
  Check(db_.get(),
        sqlite3_prepare_v2(db_.get(),
                           "INSERT INTO exchanges(session, sweep, port, device, sensor, trigger, requested_ns, "
                           "stored_ns, outcome, frame) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &raw, nullptr));
  // Finalizes the statement even when a Check throws partway through.
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> insert(raw, sqlite3_finalize);
  for (std::int64_t i = 0; i < count; ++i) {
    if (i % kBatch == 0) Check(db_.get(), sqlite3_exec(db_.get(), "BEGIN", nullptr, nullptr, nullptr));
    const MadeExchange row = make(i);
    // The sensor is bound as one-character text.
    const std::string sensor(1, row.sensor);
    if (row.sweep)
      sqlite3_bind_int64(raw, 1, *row.sweep);
    else
      sqlite3_bind_null(raw, 1);
    // SQLITE_TRANSIENT makes SQLite copy each value, since `row` and `sensor` go out of scope
    // before the next row.
    sqlite3_bind_text(raw, 2, row.port.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 3, row.device.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 4, sensor.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 5, row.trigger.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(raw, 6, row.requestedNs);
    // Only "frame" rows get a stored time (request plus 1 ms) and a blob; every other outcome
    // stores NULL for both, whatever row.frame holds.
    const bool stored = row.outcome == "frame";
    if (stored)
      sqlite3_bind_int64(raw, 7, row.requestedNs + 1000000);
    else
      sqlite3_bind_null(raw, 7);
    sqlite3_bind_text(raw, 8, row.outcome.c_str(), -1, SQLITE_TRANSIENT);
    if (stored)
      sqlite3_bind_blob(raw, 9, row.frame.data(), static_cast<int>(row.frame.size()), SQLITE_TRANSIENT);
    else
      sqlite3_bind_null(raw, 9);
    Check(db_.get(), sqlite3_step(raw));
    // Reset lets the statement run again, and all nine parameters are bound afresh for every row.
    sqlite3_reset(raw);
    // Commits at the end of each batch or at the last row. With 1234 rows there is one BEGIN at
    // index 0 and one COMMIT at 1233, and with a count of 0 neither runs.
    if (i % kBatch == kBatch - 1 || i == count - 1)
      Check(db_.get(), sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr));
  }
}

std::vector<std::uint8_t> RampFrame(int length, int first) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(length) + 1);
  frame[0] = static_cast<std::uint8_t>(length);
  // Sample k is first + k - 1, so RampFrame(4, 2) is {4, 2, 3, 4, 5}; the cast wraps values above
  // 255.
  for (int k = 1; k <= length; ++k) frame[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(first + k - 1);
  return frame;
}
