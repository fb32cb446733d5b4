// Small owning wrappers over SQLite's C API: a connection and a prepared statement, each
// released on every path, and the text of SQLite's last error in words.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class SqliteConnection {
 public:
  SqliteConnection() = default;
  // Opens `path` with the `flags` of sqlite3_open_v2. Null (and SQLite's words in `reason`)
  // when it cannot be opened.
  static SqliteConnection Open(const std::string& path, int flags, std::string* reason);

  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* get() const { return db_.get(); }

  // Runs statements that return no rows; false (and the reason) on the first failure.
  bool Execute(const char* sql, std::string* reason = nullptr);
  // The single integer a statement returns (a PRAGMA), or nullopt.
  std::optional<std::int64_t> QueryInteger(const char* sql, std::string* reason = nullptr);
  std::string LastError() const;
  int LastErrorCode() const { return db_ ? sqlite3_extended_errcode(db_.get()) : SQLITE_MISUSE; }

 private:
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  std::unique_ptr<sqlite3, Close> db_;
};

class SqliteStatement {
 public:
  SqliteStatement() = default;
  // Null when `sql` cannot be prepared; the reason is the connection's last error.
  SqliteStatement(const SqliteConnection& db, std::string_view sql);

  explicit operator bool() const { return statement_ != nullptr; }

  // Parameters are counted from 1, as SQLite counts them.
  void BindInteger(int index, std::int64_t value) { sqlite3_bind_int64(get(), index, value); }
  void BindNull(int index) { sqlite3_bind_null(get(), index); }
  // The text and bytes are copied only if SQLite needs them after the call: they must outlive
  // the next step.
  void BindText(int index, std::string_view text) {
    sqlite3_bind_text(get(), index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void BindBlob(int index, std::span<const std::uint8_t> bytes) {
    sqlite3_bind_blob(get(), index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return sqlite3_step(get()); }
  // Ready to run again, with its parameters cleared.
  void Reset() {
    sqlite3_reset(get());
    sqlite3_clear_bindings(get());
  }

  // Columns are counted from 0.
  bool IsNull(int column) const { return sqlite3_column_type(get(), column) == SQLITE_NULL; }
  std::int64_t Integer(int column) const { return sqlite3_column_int64(get(), column); }
  std::string_view Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get(), column));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(get(), column)))
                : std::string_view();
  }
  std::span<const std::uint8_t> Blob(int column) const {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(get(), column));
    return bytes ? std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(sqlite3_column_bytes(get(), column)))
                 : std::span<const std::uint8_t>();
  }

  sqlite3_stmt* get() const { return statement_.get(); }

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

// A transaction that rolls back unless committed.
class SqliteTransaction {
 public:
  // BEGIN IMMEDIATE: the write lock is taken now, so a busy history is seen before any work.
  explicit SqliteTransaction(SqliteConnection& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  bool Begun() const { return begun_; }
  bool Commit(std::string* reason);

 private:
  SqliteConnection& db_;
  bool begun_ = false;
  bool done_ = false;
};
