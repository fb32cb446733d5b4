#include "history/LeftOpen.h"

#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS session_processes("
    " session INTEGER PRIMARY KEY, pid INTEGER NOT NULL, boot_id TEXT NOT NULL, start_ticks INTEGER NOT NULL)";

// The open sessions and their keys, NULL for one without a key.
constexpr const char* kOpenSessions =
    "SELECT s.id, p.pid, p.boot_id, p.start_ticks FROM sessions s LEFT JOIN session_processes p ON p.session = s.id"
    " WHERE s.ended_ns IS NULL";

// The time of a row: its frame's when stored, else its request's.
constexpr const char* kCutSweeps =
    "UPDATE sweeps SET outcome = 'cut', ended_ns = max(started_ns, coalesce((SELECT max(coalesce(stored_ns, "
    "requested_ns)) FROM exchanges WHERE sweep = sweeps.id), started_ns)) WHERE session = ?1 AND outcome IS NULL";

// The session's last exchange is found from the newest row backwards: the rows of a session
// that ended are near the end of the file, and the table has no index by session.
constexpr const char* kEndSession =
    "UPDATE sessions SET ended_ns = max(started_ns,"
    " coalesce((SELECT max(coalesce(ended_ns, started_ns)) FROM sweeps WHERE session = ?1), 0),"
    " coalesce((SELECT coalesce(stored_ns, requested_ns) FROM exchanges WHERE session = ?1 ORDER BY id DESC LIMIT 1),"
    " 0)) WHERE id = ?1";

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }
  explicit operator bool() const { return statement_ != nullptr; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

bool Fail(sqlite3* db, std::string* reason) {
  if (reason) *reason = sqlite3_errmsg(db);
  return false;
}

std::string BootId() {
  std::ifstream file("/proc/sys/kernel/random/boot_id");
  std::string id;
  std::getline(file, id);
  return id;
}

std::optional<ProcessKey> KeyOf(sqlite3_stmt* row, int first) {
  if (sqlite3_column_type(row, first) == SQLITE_NULL) return std::nullopt;
  const auto* boot = sqlite3_column_text(row, first + 1);
  return ProcessKey{sqlite3_column_int64(row, first), boot ? reinterpret_cast<const char*>(boot) : "",
                    sqlite3_column_int64(row, first + 2)};
}

}  // namespace

std::optional<ProcessKey> KeyOfProcess(std::int64_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  // The command's name, in parentheses, may hold spaces and parentheses of its own: the
  // fields are counted after the last ')'. The start time is field 22; the state, field 3,
  // is the first after the name.
  const std::size_t name = stat.rfind(')');
  if (name == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(name + 1));
  std::string field;
  for (int index = 3; index < 22 && fields >> field; ++index) {
    if (index == 3 && (field == "Z" || field == "X")) return std::nullopt;  // ended, not yet reaped
  }
  std::int64_t ticks = 0;
  if (!(fields >> ticks)) return std::nullopt;
  return ProcessKey{pid, BootId(), ticks};
}

const ProcessKey& ThisProcessKey() {
  static const ProcessKey key = KeyOfProcess(static_cast<std::int64_t>(::getpid())).value_or(ProcessKey{});
  return key;
}

bool IsRunning(const ProcessKey& key) {
  if (key.pid <= 0) return false;
  const std::optional<ProcessKey> now = KeyOfProcess(key.pid);
  return now && *now == key;
}

bool MakeSessionProcesses(sqlite3* db, std::string* reason) {
  return sqlite3_exec(db, kTable, nullptr, nullptr, nullptr) == SQLITE_OK || Fail(db, reason);
}

bool KeepSessionProcess(sqlite3* db, std::int64_t session, std::string* reason) {
  Statement keep(db, "INSERT OR REPLACE INTO session_processes(session, pid, boot_id, start_ticks) VALUES(?,?,?,?)");
  if (!keep) return Fail(db, reason);
  const ProcessKey& key = ThisProcessKey();
  sqlite3_bind_int64(keep.get(), 1, session);
  sqlite3_bind_int64(keep.get(), 2, key.pid);
  sqlite3_bind_text(keep.get(), 3, key.bootId.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(keep.get(), 4, key.startTicks);
  return sqlite3_step(keep.get()) == SQLITE_DONE || Fail(db, reason);
}

bool SessionRuns(sqlite3* db, std::int64_t session) {
  Statement find(db,
                 "SELECT s.ended_ns IS NULL, p.pid, p.boot_id, p.start_ticks FROM sessions s"
                 " LEFT JOIN session_processes p ON p.session = s.id WHERE s.id = ?");
  if (!find) return true;  // no table of keys yet: nothing can be known
  sqlite3_bind_int64(find.get(), 1, session);
  if (sqlite3_step(find.get()) != SQLITE_ROW || sqlite3_column_int(find.get(), 0) == 0) return true;
  const std::optional<ProcessKey> key = KeyOf(find.get(), 1);
  return key && IsRunning(*key);
}

namespace {

// The open sessions whose process no longer runs.
std::optional<std::vector<std::int64_t>> Abandoned(sqlite3* db) {
  Statement open(db, kOpenSessions);
  if (!open) return std::nullopt;
  std::vector<std::int64_t> sessions;
  int rc;
  while ((rc = sqlite3_step(open.get())) == SQLITE_ROW) {
    const std::optional<ProcessKey> key = KeyOf(open.get(), 1);
    if (!key || !IsRunning(*key)) sessions.push_back(sqlite3_column_int64(open.get(), 0));
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  return sessions;
}

}  // namespace

std::optional<int> EndLeftOpen(sqlite3* db, std::string* reason) {
  if (!MakeSessionProcesses(db, reason)) return std::nullopt;
  // Looked for without a lock first: most starts find nothing to end, and write nothing.
  const std::optional<std::vector<std::int64_t>> seen = Abandoned(db);
  if (!seen) {
    Fail(db, reason);
    return std::nullopt;
  }
  if (seen->empty()) return 0;
  // Then under the write lock, so that what is ended is what is open.
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Fail(db, reason);
    return std::nullopt;
  }
  auto rollback = [&]() -> std::optional<int> {
    Fail(db, reason);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::nullopt;
  };
  const std::optional<std::vector<std::int64_t>> ended = Abandoned(db);
  Statement cut(db, kCutSweeps);
  Statement end(db, kEndSession);
  if (!ended || !cut || !end) return rollback();
  for (const std::int64_t session : *ended) {
    for (sqlite3_stmt* statement : {cut.get(), end.get()}) {
      sqlite3_bind_int64(statement, 1, session);
      const int rc = sqlite3_step(statement);
      sqlite3_reset(statement);
      if (rc != SQLITE_DONE) return rollback();
    }
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return rollback();
  return static_cast<int>(ended->size());
}
