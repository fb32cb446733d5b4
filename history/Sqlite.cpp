/*
 * Open, Execute and QueryInteger turn SQLite's result codes into a handle, a bool or an optional,
 * writing the error text to `reason` when one is passed. Statements are prepared for reuse, and a
 * failed prepare is finalized at once. A transaction sets done_ on Commit, so its destructor rolls
 * back only one that began and was never committed.
 */
#include "history/Sqlite.h"

SqliteConnection SqliteConnection::Open(const std::string& path, int flags, std::string* reason) {
  sqlite3* raw = nullptr;
  const int result = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  SqliteConnection connection;
  connection.db_.reset(raw);  // even a failed open gives a handle that must be closed
  if (result != SQLITE_OK) {
    if (reason) *reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(result);
    connection.db_.reset();
    return connection;
  }
  // From here on, errors carry SQLite's extended codes, which LastErrorCode returns.
  sqlite3_extended_result_codes(raw, 1);
  return connection;
}

bool SqliteConnection::Execute(const char* sql, std::string* reason) {
  char* message = nullptr;
  if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (reason) *reason = message ? message : LastError();
  sqlite3_free(message);
  return false;
}

std::optional<std::int64_t> SqliteConnection::QueryInteger(const char* sql, std::string* reason) {
  SqliteStatement statement(*this, sql);
  // Only the first row's first column is read; a statement that yields no row counts as a failure,
  // with the connection's last error as the reason.
  if (statement && statement.Step() == SQLITE_ROW) return statement.Integer(0);
  if (reason) *reason = LastError();
  return std::nullopt;
}

std::string SqliteConnection::LastError() const { return db_ ? sqlite3_errmsg(db_.get()) : "not open"; }

SqliteStatement::SqliteStatement(const SqliteConnection& db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw,
                         nullptr) == SQLITE_OK)
    statement_.reset(raw);
  else
    sqlite3_finalize(raw);
}

SqliteTransaction::SqliteTransaction(SqliteConnection& db) : db_(db) { begun_ = db_.Execute("BEGIN IMMEDIATE"); }

SqliteTransaction::~SqliteTransaction() {
  if (begun_ && !done_) db_.Execute("ROLLBACK");
}

bool SqliteTransaction::Commit(std::string* reason) {
  done_ = true;
  if (db_.Execute("COMMIT", reason)) return true;
  // A failed COMMIT can leave the transaction open, so it is rolled back here; done_ is already
  // set, so the destructor does not roll back again.
  db_.Execute("ROLLBACK");
  return false;
}
