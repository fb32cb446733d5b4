#include "history/HistoryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/process/FileDescriptor.h"

namespace {

constexpr const char* kNotAHistory = "not a Velnor history";

// AUTOINCREMENT: an id is never given twice, even after the oldest rows went for the limit,
// so that whatever read a row by its id (an export, a publisher) never meets another under it.
constexpr const char* kSchema = R"sql(
CREATE TABLE sessions(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  started_ns INTEGER NOT NULL,
  ended_ns INTEGER,
  host TEXT,
  version TEXT);
CREATE TABLE sweeps(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session INTEGER NOT NULL,
  port TEXT,
  started_ns INTEGER NOT NULL,
  ended_ns INTEGER,
  outcome TEXT);
CREATE TABLE exchanges(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session INTEGER NOT NULL,
  sweep INTEGER,
  port TEXT,
  device TEXT,
  sensor TEXT NOT NULL,
  trigger TEXT NOT NULL,
  requested_ns INTEGER NOT NULL,
  stored_ns INTEGER,
  outcome TEXT NOT NULL,
  frame BLOB);
-- A sweep's rows (its frame count, its file), and the export's order and time filters.
CREATE INDEX exchanges_by_sweep ON exchanges(sweep, outcome) WHERE sweep IS NOT NULL;
CREATE INDEX exchanges_by_time ON exchanges(requested_ns);
)sql";

// What the first 100 bytes of an SQLite file say, before SQLite opens it: a file that is not
// a history is refused without being handed to SQLite at all.
enum class FileKind { Missing, Empty, Database, Other, Unreadable };

struct Header {
  FileKind kind = FileKind::Other;
  std::string reason;
  // Of a Database, as its first page says (the page a checkpoint last wrote; the log beside it
  // may hold a newer one).
  std::int64_t applicationId = 0;
  std::int64_t userVersion = 0;
  bool hasSchema = false;  // a table or index was ever made (its schema cookie is not 0)
};

// The big-endian 32-bit number at `offset` of the header.
std::int64_t HeaderNumber(const std::array<unsigned char, 100>& bytes, std::size_t offset) {
  const std::uint32_t value = (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
                              (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
  return static_cast<std::int32_t>(value);
}

Header ReadHeader(const std::string& path) {
  Header header;
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) {
    if (errno == ENOENT) {
      header.kind = FileKind::Missing;
    } else {
      header.kind = FileKind::Unreadable;
      header.reason = std::strerror(errno);
    }
    return header;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    header.reason = "not a regular file";
    return header;
  }
  if (status.st_size == 0) {
    header.kind = FileKind::Empty;
    return header;
  }
  std::array<unsigned char, 100> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      header.kind = FileKind::Unreadable;
      header.reason = std::strerror(errno);
      return header;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
  if (got < bytes.size() || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    header.reason = kNotAHistory;
    return header;
  }
  // The marks of a history are in its header, or, until the first checkpoint, in its
  // write-ahead log: SQLite reads them there (Marked).
  header.kind = FileKind::Database;
  header.hasSchema = HeaderNumber(bytes, 40) != 0;
  header.userVersion = HeaderNumber(bytes, 60);
  header.applicationId = HeaderNumber(bytes, 68);
  return header;
}

// Whether a write-ahead log is beside the file: a writer runs, or one was killed.
bool HasLog(const std::string& path) {
  struct stat status {};
  return ::lstat((path + "-wal").c_str(), &status) == 0;
}

// What the header alone tells of a database: nothing wrong yet, or the reason it is no
// history this program may open, said without SQLite ever opening it. A history's marks and
// its tables are made in one transaction, both on the first page: a first page with tables
// and without the marks is no history, whatever its log holds. One with neither may be a
// history being made just now, its first page still in the log.
std::optional<std::string> HeaderRefusal(const Header& header, bool forWriting) {
  if (header.applicationId == kHistoryApplicationId) {
    if (forWriting && header.userVersion > kHistorySchemaVersion)
      return "made by a later version of the program (schema " + std::to_string(header.userVersion) + ")";
    return std::nullopt;
  }
  if (header.applicationId != 0 || header.hasSchema) return std::string(kNotAHistory) + " (another program's database)";
  return std::nullopt;
}

// Opens the database at `path` to read through its log, with a connection that can write
// nothing: neither the database nor its log (a read-only connection never checkpoints).
SqliteConnection OpenReadingTheLog(const std::string& path, std::string* reason) {
  return SqliteConnection::Open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, reason);
}

// "file:" and the absolute path, for SQLite's URI parameters.
std::string FileUri(const std::string& path) {
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).string();
  std::string uri = "file://";
  for (const unsigned char c : absolute.empty() ? path : absolute) {
    if (std::isalnum(c) || std::strchr("/._-~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

bool MayWrite(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 &&
         ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A connection that reads the history and leaves nothing beside it that was not there. With a
// log beside it (a writer runs, or was killed), one that reads through the log and never
// checkpoints it. Without one, where the file and its folder may be written: an ordinary
// connection kept from writing (query_only), whose close removes the log and index SQLite
// made for it; no checkpoint has anything to copy then, so the file's bytes stay as they
// were. Where this process may write neither the file nor its folder, it reads the file as it
// is (immutable), and SQLite makes nothing beside it: no writer is at work without a log, and
// one that began meanwhile writes to its log until its first checkpoint.
SqliteConnection OpenLeavingNothing(const std::string& path, std::string* reason) {
  if (HasLog(path)) return OpenReadingTheLog(path, reason);
  if (MayWrite(path)) {
    SqliteConnection db = SqliteConnection::Open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, reason);
    if (db && !db.Execute("PRAGMA query_only = ON", reason)) return {};
    return db;
  }
  return SqliteConnection::Open(FileUri(path) + "?immutable=1",
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, reason);
}

// Whether the open database carries the history's marks; the reason when it does not.
bool Marked(SqliteConnection& db, bool forWriting, std::string* reason) {
  const auto id = db.QueryInteger("PRAGMA application_id", reason);
  const auto version = db.QueryInteger("PRAGMA user_version", reason);
  if (!id || !version) return false;
  if (*id != kHistoryApplicationId) {
    *reason = std::string(kNotAHistory) + " (another program's database)";
    return false;
  }
  if (forWriting && *version > kHistorySchemaVersion) {
    *reason = "made by a later version of the program (schema " + std::to_string(*version) + ")";
    return false;
  }
  return true;
}

bool Configure(SqliteConnection& db, bool make, int pageSize, std::string* reason) {
  if (make && pageSize != 0) {
    const std::string size = "PRAGMA page_size = " + std::to_string(pageSize);
    if (!db.Execute(size.c_str(), reason)) return false;
  }
  // Set before the first table, this lets a lowered limit give space back to the file system
  // (PRAGMA incremental_vacuum). Only on a file being made: on an existing one even setting
  // the mode it has already writes its header.
  if (make && !db.Execute("PRAGMA auto_vacuum = INCREMENTAL", reason)) return false;
  SqliteStatement wal(db, "PRAGMA journal_mode = WAL");
  if (!wal || wal.Step() != SQLITE_ROW) {
    *reason = db.LastError();
    return false;
  }
  if (wal.Text(0) != "wal") {
    *reason = "cannot keep a write-ahead log beside it";
    return false;
  }
  return db.Execute("PRAGMA synchronous = NORMAL", reason);
}

// Inside one write transaction, so that two programs making one new history make it once.
bool MakeHistory(SqliteConnection& db, std::string* reason) {
  SqliteTransaction transaction(db);
  if (!transaction.Begun()) {
    *reason = db.LastError();
    return false;
  }
  const auto id = db.QueryInteger("PRAGMA application_id", reason);
  const auto tables = db.QueryInteger("SELECT count(*) FROM sqlite_schema", reason);
  if (!id || !tables) return false;
  if (*id == kHistoryApplicationId) return true;  // another program made it meanwhile
  if (*id != 0 || *tables != 0) {
    *reason = kNotAHistory;
    return false;
  }
  const std::string marks = "PRAGMA application_id = " + std::to_string(kHistoryApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kHistorySchemaVersion) + ";";
  if (!db.Execute(kSchema, reason) || !db.Execute(marks.c_str(), reason)) return false;
  return transaction.Commit(reason);
}

bool HasTables(SqliteConnection& db, std::string* reason) {
  const auto tables = db.QueryInteger(
      "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('sessions', 'sweeps', 'exchanges')",
      reason);
  if (!tables) return false;
  if (*tables != 3) {
    *reason = std::string(kNotAHistory) + " (its tables are missing)";
    return false;
  }
  return true;
}

}  // namespace

std::optional<SqliteConnection> OpenHistoryForWriting(const std::string& path, std::string* reason, int pageSize) {
  const Header header = ReadHeader(path);
  switch (header.kind) {
    case FileKind::Other:
    case FileKind::Unreadable:
      *reason = header.reason;
      return std::nullopt;
    case FileKind::Database:
      if (const auto refused = HeaderRefusal(header, true)) {
        *reason = *refused;
        return std::nullopt;
      }
      // Marks that may be only in the log are read there first, by a connection that cannot
      // checkpoint it: another program's log stays as it was.
      if (header.applicationId == 0 && HasLog(path)) {
        SqliteConnection peek = OpenReadingTheLog(path, reason);
        if (!peek) return std::nullopt;
        sqlite3_busy_timeout(peek.get(), kHistoryBusyMilliseconds);
        const auto tables = peek.QueryInteger("SELECT count(*) FROM sqlite_schema", reason);
        if (!tables) return std::nullopt;
        if (!(*tables == 0 && peek.QueryInteger("PRAGMA application_id") == 0) && !Marked(peek, true, reason))
          return std::nullopt;
      }
      break;
    case FileKind::Missing: {
      const std::filesystem::path folder = std::filesystem::path(path).parent_path();
      std::error_code error;
      if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) {
          *reason = error.message();
          return std::nullopt;
        }
      }
      break;
    }
    case FileKind::Empty:
      break;
  }
  bool make = header.kind == FileKind::Missing || header.kind == FileKind::Empty;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (make ? SQLITE_OPEN_CREATE : 0);
  SqliteConnection db = SqliteConnection::Open(path, flags, reason);
  if (!db) return std::nullopt;
  sqlite3_busy_timeout(db.get(), kHistoryBusyMilliseconds);
  // Read before anything is set: another program's database is left exactly as it was. A
  // database with nothing in it yet is one that another program is making a history just now.
  if (!make) {
    const auto tables = db.QueryInteger("SELECT count(*) FROM sqlite_schema", reason);
    const auto id = db.QueryInteger("PRAGMA application_id", reason);
    if (!tables || !id) return std::nullopt;
    make = *tables == 0 && *id == 0;
    if (!make && !Marked(db, true, reason)) return std::nullopt;
  }
  if (!Configure(db, make, pageSize, reason)) return std::nullopt;
  if (make && !MakeHistory(db, reason)) return std::nullopt;
  if (!HasTables(db, reason)) return std::nullopt;
  return db;
}

std::optional<SqliteConnection> OpenHistoryForReading(const std::string& path, std::string* reason) {
  const Header header = ReadHeader(path);
  if (header.kind == FileKind::Missing) {
    *reason = "no such file";
    return std::nullopt;
  }
  if (header.kind == FileKind::Empty) {
    *reason = "an empty file, no history yet";
    return std::nullopt;
  }
  if (header.kind != FileKind::Database) {
    *reason = header.reason;
    return std::nullopt;
  }
  if (const auto refused = HeaderRefusal(header, false)) {
    *reason = *refused;
    return std::nullopt;
  }
  if (header.applicationId != kHistoryApplicationId && !HasLog(path)) {
    *reason = kNotAHistory;
    return std::nullopt;
  }
  SqliteConnection db = OpenLeavingNothing(path, reason);
  if (!db) return std::nullopt;
  sqlite3_busy_timeout(db.get(), kHistoryBusyMilliseconds);
  if (!Marked(db, false, reason)) return std::nullopt;
  if (!HasTables(db, reason)) return std::nullopt;
  return db;
}

std::string DefaultHistoryPath() {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/velnor/history.sqlite";
}
