/*
 * Builds a SQLite history file for tests. The schema and one session row are laid down on open.
 * The Add and Begin/End methods then insert sweeps and exchanges whose timestamps come from
 * clock_, a nanosecond counter that each insert advances by a fixed step, so rows get increasing,
 * repeatable times. AddSweep and AddExchanges wrap their inserts in one transaction, while the
 * single-row methods commit on their own. Every row names session 1.
 */
#include "lab/TestHistory.h"

#include <stdexcept>

namespace {

// Runs on every open: the tables are created only if absent, but each open inserts another
// sessions row; the first one on an empty file gets id 1, the session every insert here refers to.
constexpr const char* kSchema =
    "PRAGMA application_id = 1447841362;"
    "PRAGMA user_version = 1;"
    "PRAGMA journal_mode = WAL;"
    "CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY, started_ns INTEGER, ended_ns INTEGER, host TEXT,"
    " version TEXT);"
    "CREATE TABLE IF NOT EXISTS sweeps (id INTEGER PRIMARY KEY, session INTEGER, port TEXT, started_ns INTEGER,"
    " ended_ns INTEGER, outcome TEXT);"
    "CREATE TABLE IF NOT EXISTS exchanges (id INTEGER PRIMARY KEY, session INTEGER, sweep INTEGER, port TEXT,"
    " device TEXT, sensor TEXT, trigger TEXT, requested_ns INTEGER, stored_ns INTEGER, outcome TEXT, frame BLOB);"
    "INSERT INTO sessions (started_ns, host, version) VALUES (1797084180000000000, 'bench', '1.0.0');";

const char kSensorChars[] = "0123456789ABCDEFGHIJKLMNOPQRST";

}  // namespace

// Sensor 2 gives {3, 0x82, 0x0e, 14}; larger sensors wrap in uint8_t, so sensor 40 gives 280 - 256
// = 24 as its last byte.
std::vector<std::uint8_t> TestFrame(int sensor) {
  return {3, static_cast<std::uint8_t>(0x80 + sensor), 0x0e, static_cast<std::uint8_t>(sensor * 7)};
}

TestHistory::TestHistory(std::filesystem::path path) : path_(std::move(path)) {
  if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("cannot open the test history");
  // Waits up to 5 seconds on a locked database rather than failing at once with SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 5000);
  Run(kSchema);
}

TestHistory::~TestHistory() { sqlite3_close(db_); }

void TestHistory::Run(const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // sqlite3_exec may leave error null, hence the placeholder.
    const std::string why = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(why + " in " + sql);
  }
}

std::int64_t TestHistory::BeginSweep(const std::string& port) {
  // Each sweep start and end moves the clock on by 1 ms.
  clock_ += 1'000'000;
  Run("INSERT INTO sweeps (session, port, started_ns) VALUES (1, '" + port + "', " + std::to_string(clock_) + ")");
  return sqlite3_last_insert_rowid(db_);
}

void TestHistory::EndSweep(std::int64_t id, const std::string& outcome) {
  clock_ += 1'000'000;
  Run("UPDATE sweeps SET outcome = '" + outcome + "', ended_ns = " + std::to_string(clock_) +
      " WHERE id = " + std::to_string(id));
}

std::int64_t TestHistory::AddSweepExchange(std::int64_t sweep, int sensor, const std::string& port) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db_,
                     "INSERT INTO exchanges (session, sweep, port, device, sensor, trigger, requested_ns, stored_ns,"
                     " outcome, frame) VALUES (1, ?1, ?2, 'tty:pts/7', ?3, 'sweep', ?4, ?5, 'frame', ?6)",
                     -1, &insert, nullptr);
  // Each sweep exchange is requested 30 ms after the previous timestamp and stored 12 ms after its
  // request.
  clock_ += 30'000'000;
  const std::vector<std::uint8_t> frame = TestFrame(sensor);
  sqlite3_bind_int64(insert, 1, sweep);
  sqlite3_bind_text(insert, 2, port.c_str(), -1, SQLITE_TRANSIENT);
  // SQLITE_TRANSIENT makes SQLite copy the temporary one-character string before it is destroyed;
  // sensor 12 maps to 'C', sensor 31 to '1'.
  sqlite3_bind_text(insert, 3, std::string(1, kSensorChars[sensor % 30]).c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(insert, 4, clock_);
  sqlite3_bind_int64(insert, 5, clock_ + 12'000'000);
  sqlite3_bind_blob(insert, 6, frame.data(), static_cast<int>(frame.size()), SQLITE_TRANSIENT);
  sqlite3_step(insert);
  sqlite3_finalize(insert);
  return sqlite3_last_insert_rowid(db_);
}

// Clock trace for frames = 3 from a clock value c: start at c + 1 ms, exchanges at c + 31, 61 and
// 91 ms, end at c + 92 ms.
std::int64_t TestHistory::AddSweep(int frames, const std::string& port, const std::string& outcome) {
  Run("BEGIN");
  const std::int64_t sweep = BeginSweep(port);
  for (int s = 0; s < frames; ++s) AddSweepExchange(sweep, s, port);
  EndSweep(sweep, outcome);
  Run("COMMIT");
  return sweep;
}

std::int64_t TestHistory::AddExchange(const std::string& outcome, const std::vector<std::uint8_t>& frame,
                                      const std::string& port, const std::string& sensor) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db_,
                     "INSERT INTO exchanges (session, sweep, port, device, sensor, trigger, requested_ns, stored_ns,"
                     " outcome, frame) VALUES (1, NULL, ?1, 'usb:0403:6001:A1B2', ?2, 'button', ?3, ?4, ?5, ?6)",
                     -1, &insert, nullptr);
  clock_ += 1'000'000;
  sqlite3_bind_text(insert, 1, port.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(insert, 2, sensor.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(insert, 3, clock_);
  // An empty frame stores an exchange with stored_ns and frame both NULL.
  if (frame.empty()) {
    sqlite3_bind_null(insert, 4);
    sqlite3_bind_null(insert, 6);
  } else {
    sqlite3_bind_int64(insert, 4, clock_ + 5'000'000);
    sqlite3_bind_blob(insert, 6, frame.data(), static_cast<int>(frame.size()), SQLITE_TRANSIENT);
  }
  // An empty outcome becomes NULL, not an empty string.
  if (outcome.empty())
    sqlite3_bind_null(insert, 5);
  else
    sqlite3_bind_text(insert, 5, outcome.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_step(insert);
  sqlite3_finalize(insert);
  return sqlite3_last_insert_rowid(db_);
}

void TestHistory::AddExchanges(int count) {
  Run("BEGIN");
  // Sensor and frame both cycle through 30 values: i = 35 gives sensor '5' and frame {3, 0x85,
  // 0x0e, 35}.
  for (int i = 0; i < count; ++i) AddExchange("frame", TestFrame(i % 30), "COM1", std::string(1, kSensorChars[i % 30]));
  Run("COMMIT");
}

std::int64_t TestHistory::Count(const std::string& table) {
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db_, ("SELECT count(*) FROM " + table).c_str(), -1, &count, nullptr);
  sqlite3_step(count);
  const std::int64_t n = sqlite3_column_int64(count, 0);
  sqlite3_finalize(count);
  return n;
}

std::optional<std::pair<std::int64_t, std::int64_t>> TestHistory::Acknowledged(const std::string& broker,
                                                                               const std::string& bench) {
  sqlite3_stmt* query = nullptr;
  // Returns nullopt when the statement can't be prepared, as when the file has no lab_acknowledged
  // table, which kSchema doesn't create. It also returns nullopt when no row matches; otherwise it
  // gives the exchange and sweep columns of the first row.
  if (sqlite3_prepare_v2(db_, "SELECT exchange, sweep FROM lab_acknowledged WHERE broker = ?1 AND bench = ?2", -1,
                         &query, nullptr) != SQLITE_OK)
    return std::nullopt;
  sqlite3_bind_text(query, 1, broker.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(query, 2, bench.c_str(), -1, SQLITE_TRANSIENT);
  std::optional<std::pair<std::int64_t, std::int64_t>> marks;
  if (sqlite3_step(query) == SQLITE_ROW)
    marks = std::make_pair(sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1));
  sqlite3_finalize(query);
  return marks;
}
