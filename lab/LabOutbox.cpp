/*
 * Reads the exchanges and sweeps of a history's SQLite file that come after given marks, and
 * keeps, per broker key and bench, the marks the broker acknowledged. Open uses two connections: a
 * read-only one for the prepared queries and a read-write one for the lab_acknowledged table,
 * whose marks it loads once. Ready reads a batch inside one read transaction, and Acknowledge
 * saves new marks. EndIfAbandoned calls EndLeftOpen only when a sweep's session no longer runs.
 * Every statement is reset by a scoped Reset for reuse.
 */
#include "lab/LabOutbox.h"

#include <sqlite3.h>

#include "history/HistoryFile.h"
#include "history/HistoryPathKind.h"
#include "history/HistoryQueries.h"
#include "history/LeftOpen.h"

namespace {

constexpr int kBusyTimeoutMs = 5000;

constexpr const char* kLabTable =
    "CREATE TABLE IF NOT EXISTS lab_acknowledged ("
    " broker TEXT NOT NULL, bench TEXT NOT NULL,"
    " exchange INTEGER NOT NULL DEFAULT 0, sweep INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (broker, bench))";

std::string Text(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

std::optional<std::int64_t> OptionalInt(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(statement, column);
}

bool Prepare(sqlite3* db, const char* sql, sqlite3_stmt** statement) {
  return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK;
}

// Runs `sql`, which returns nothing.
bool Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Any failure to prepare or step yields 0 rather than an error.
std::int64_t SingleInt(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  std::int64_t value = 0;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
    value = sqlite3_column_int64(statement, 0);
  sqlite3_finalize(statement);
  return value;
}

// Resets a statement when the scope ends, whatever way it ends.
class Reset {
 public:
  explicit Reset(sqlite3_stmt* statement) : statement_(statement) {}
  // Runs on every way out, so an early return or a break inside a loop still leaves the statement
  // ready for the next call.
  ~Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Reset(const Reset&) = delete;
  Reset& operator=(const Reset&) = delete;

 private:
  sqlite3_stmt* statement_;
};

}  // namespace

std::unique_ptr<LabOutbox> LabOutbox::Open(const std::string& path, const std::string& brokerKey,
                                           const std::string& bench, std::string* error) {
  std::unique_ptr<LabOutbox> outbox(new LabOutbox());
  outbox->broker_ = brokerKey;
  outbox->bench_ = bench;
  auto fail = [&](sqlite3* db, const std::string& what) -> std::unique_ptr<LabOutbox> {
    if (error) *error = path + ": " + what + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
    return nullptr;
  };
  // SQLite would open a FIFO and wait for a writer, and the publisher with it, for ever.
  if (const std::string why = NotAHistoryFile(path); !why.empty()) return fail(nullptr, why);
  if (sqlite3_open_v2(path.c_str(), &outbox->reader_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return fail(outbox->reader_, "cannot be read");
  sqlite3_busy_timeout(outbox->reader_, kBusyTimeoutMs);
  // fail gets no connection here, so the message carries no SQLite text: the file opened but its
  // application id is not the history's.
  if (SingleInt(outbox->reader_, "PRAGMA application_id") != kHistoryApplicationId)
    return fail(nullptr, "not a history");
  if (sqlite3_open_v2(path.c_str(), &outbox->writer_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return fail(outbox->writer_, "cannot be written");
  sqlite3_busy_timeout(outbox->writer_, kBusyTimeoutMs);
  Execute(outbox->writer_, "PRAGMA synchronous = NORMAL");
  if (!Execute(outbox->writer_, kLabTable)) return fail(outbox->writer_, "cannot keep what the broker acknowledged");

  sqlite3* r = outbox->reader_;
  // Each is prepared once; a failure means the file lacks a table or column these queries need.
  if (!Prepare(r, (std::string(kExchangeColumns) + " WHERE id > ?1 ORDER BY id LIMIT ?2").c_str(),
               &outbox->exchanges_) ||
      !Prepare(r, "SELECT id, port, started_ns, ended_ns, outcome FROM sweeps WHERE id > ?1 ORDER BY id LIMIT ?2",
               &outbox->sweeps_) ||
      !Prepare(r, "SELECT count(*) FROM exchanges WHERE sweep = ?1 AND outcome = 'frame'", &outbox->frames_) ||
      !Prepare(r, "SELECT 1 FROM exchanges WHERE id > ?1 AND sweep = ?2 LIMIT 1", &outbox->behind_) ||
      !Prepare(r, "PRAGMA data_version", &outbox->dataVersion_) ||
      !Prepare(r, "SELECT session FROM sweeps WHERE id = ?1", &outbox->sessionOf_) ||
      !Prepare(outbox->writer_,
               "INSERT INTO lab_acknowledged (broker, bench, exchange, sweep) VALUES (?1, ?2, ?3, ?4)"
               " ON CONFLICT (broker, bench) DO UPDATE SET exchange = excluded.exchange, sweep = excluded.sweep",
               &outbox->save_))
    return fail(r, "not a history this program can read");

  sqlite3_stmt* load = nullptr;
  if (sqlite3_prepare_v2(outbox->writer_,
                         "SELECT exchange, sweep FROM lab_acknowledged WHERE broker = ?1 AND bench = ?2", -1, &load,
                         nullptr) != SQLITE_OK)
    return fail(outbox->writer_, "cannot read what the broker acknowledged");
  sqlite3_bind_text(load, 1, brokerKey.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(load, 2, bench.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(load) == SQLITE_ROW)
    outbox->acknowledged_ = Marks{sqlite3_column_int64(load, 0), sqlite3_column_int64(load, 1)};
  sqlite3_finalize(load);
  return outbox;
}

LabOutbox::~LabOutbox() {
  // A statement or connection left null by a failed Open is harmless, since sqlite3_finalize and
  // sqlite3_close accept null.
  for (sqlite3_stmt* statement : {exchanges_, sweeps_, frames_, behind_, save_, dataVersion_, sessionOf_})
    sqlite3_finalize(statement);
  sqlite3_close(reader_);
  sqlite3_close(writer_);
}

bool LabOutbox::Acknowledge(const Marks& marks) {
  // acknowledged_ changes only after the row is written, so a failed step keeps the old marks and
  // a later call writes again.
  if (marks == acknowledged_) return true;
  Reset reset(save_);
  // SQLITE_STATIC is enough, as broker_ and bench_ outlive the step and Reset clears the bindings
  // before returning.
  sqlite3_bind_text(save_, 1, broker_.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_text(save_, 2, bench_.c_str(), -1, SQLITE_STATIC);
  sqlite3_bind_int64(save_, 3, marks.exchange);
  sqlite3_bind_int64(save_, 4, marks.sweep);
  if (sqlite3_step(save_) != SQLITE_DONE) return false;
  acknowledged_ = marks;
  return true;
}

LabOutbox::Batch LabOutbox::Ready(const Marks& after, std::size_t limit) {
  Batch batch;
  // One read transaction: the exchanges and the sweeps come from the same state of the file.
  if (!Execute(reader_, "BEGIN")) return batch;
  bool exchangesCaughtUp = true;
  std::int64_t lastExchange = after.exchange;
  {
    Reset reset(exchanges_);
    sqlite3_bind_int64(exchanges_, 1, after.exchange);
    // One row past the limit shows whether more remain: with limit 100 and 150 rows after id 40,
    // rows 41 to 140 are taken. Row 141 then meets a full batch, so exchangesCaughtUp turns false
    // and lastExchange is 140.
    sqlite3_bind_int64(exchanges_, 2, static_cast<sqlite3_int64>(limit) + 1);
    while (sqlite3_step(exchanges_) == SQLITE_ROW) {
      // A row with a null in column 8 ends the exchanges there; it and every later row wait for a
      // later call, and the exchanges count as not caught up.
      if (sqlite3_column_type(exchanges_, 8) == SQLITE_NULL || batch.exchanges.size() == limit) {
        exchangesCaughtUp = false;
        break;
      }
      batch.exchanges.push_back(OwnedRow(ExchangeAt(exchanges_)));
      lastExchange = batch.exchanges.back().id;
    }
  }
  // Never negative, since the loop stops at the limit; in the example above room is 0 and no sweep
  // is read.
  const std::size_t room = limit - batch.exchanges.size();
  if (room > 0) {
    Reset reset(sweeps_);
    sqlite3_bind_int64(sweeps_, 1, after.sweep);
    sqlite3_bind_int64(sweeps_, 2, static_cast<sqlite3_int64>(room));
    while (sqlite3_step(sweeps_) == SQLITE_ROW) {
      // A sweep with no outcome yet is still running: its id is reported, and it and every later
      // sweep wait.
      if (sqlite3_column_type(sweeps_, 4) == SQLITE_NULL) {
        batch.runningSweep = sqlite3_column_int64(sweeps_, 0);
        break;
      }
      LabSweep row;
      row.id = sqlite3_column_int64(sweeps_, 0);
      // An exchange of this sweep not yet taken keeps the sweep back.
      if (!exchangesCaughtUp) {
        Reset resetBehind(behind_);
        sqlite3_bind_int64(behind_, 1, lastExchange);
        sqlite3_bind_int64(behind_, 2, row.id);
        // With exchanges left behind, a sweep that has any exchange after lastExchange stops the
        // sweeps, so no sweep is sent before its own exchanges.
        if (sqlite3_step(behind_) == SQLITE_ROW) break;
      }
      row.port = Text(sweeps_, 1);
      row.startedNs = sqlite3_column_int64(sweeps_, 2);
      row.endedNs = OptionalInt(sweeps_, 3);
      row.outcome = Text(sweeps_, 4);
      {
        Reset resetFrames(frames_);
        sqlite3_bind_int64(frames_, 1, row.id);
        if (sqlite3_step(frames_) == SQLITE_ROW) row.frames = sqlite3_column_int64(frames_, 0);
      }
      batch.sweeps.push_back(std::move(row));
    }
  }
  Execute(reader_, "COMMIT");
  return batch;
}

bool LabOutbox::EndIfAbandoned(std::int64_t sweep) {
  std::int64_t session = 0;
  {
    Reset reset(sessionOf_);
    sqlite3_bind_int64(sessionOf_, 1, sweep);
    if (sqlite3_step(sessionOf_) != SQLITE_ROW) return false;
    session = sqlite3_column_int64(sessionOf_, 0);
  }
  // A sweep missing from the file, or one whose session still runs, is left alone. Otherwise
  // EndLeftOpen runs on the writer, and true means it ended at least one.
  if (SessionRuns(reader_, session)) return false;
  const std::optional<int> ended = EndLeftOpen(writer_, nullptr);
  return ended && *ended > 0;
}

std::int64_t LabOutbox::DataVersion() {
  Reset reset(dataVersion_);
  // A failed step gives 0; data_version changes when another connection commits to the file.
  return sqlite3_step(dataVersion_) == SQLITE_ROW ? sqlite3_column_int64(dataVersion_, 0) : 0;
}
