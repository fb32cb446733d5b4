/*
 * Builds the SQL that the history's readers share and runs the readers that stream rows.
 * FilterClause and BindFilter must agree: one appends a placeholder for each value the filter
 * holds, and the other binds them in that same order from index 1. A caller can then bind its own
 * placeholders at the index returned. ExchangeAt reads a row as views into the statement, and
 * OwnedRow copies it when it must outlive the next step. The streaming readers report a failure
 * through `reason` and end as a success when `take` returns false.
 */
#include "history/HistoryQueries.h"

// For "sensor" and 3 this is " AND sensor IN (?,?,?)".
std::string InClause(std::string_view column, std::size_t count) {
  if (count == 0) return {};
  std::string clause = " AND " + std::string(column) + " IN (";
  for (std::size_t i = 0; i < count; ++i) clause += i ? ",?" : "?";
  return clause + ")";
}

ExchangeRowView ExchangeAt(sqlite3_stmt* statement) {
  // Texts are taken with their byte length, and a NULL column becomes an empty view.
  const auto text = [statement](int column) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return chars ? std::string_view(chars, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                 : std::string_view();
  };
  const auto optionalInteger = [statement](int column) -> std::optional<std::int64_t> {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(statement, column);
  };
  ExchangeRowView row;
  // Column indices follow the order of kExchangeColumns.
  row.id = sqlite3_column_int64(statement, 0);
  row.requestedNs = sqlite3_column_int64(statement, 1);
  row.storedNs = optionalInteger(2);
  row.port = text(3);
  row.device = text(4);
  row.sensor = text(5);
  row.trigger = text(6);
  row.sweep = optionalInteger(7);
  row.outcome = text(8);
  if (const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, 9)))
    row.frame = {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, 9))};
  return row;
}

ExchangeRow OwnedRow(const ExchangeRowView& row) {
  ExchangeRow entry;
  entry.id = row.id;
  entry.requestedNs = row.requestedNs;
  entry.storedNs = row.storedNs;
  entry.port = row.port;
  entry.device = row.device;
  // Only the sensor text's first character is kept; an empty or NULL one becomes '?'.
  entry.sensor = row.sensor.empty() ? '?' : row.sensor[0];
  entry.trigger = row.trigger;
  entry.sweep = row.sweep;
  entry.outcome = row.outcome;
  entry.frame.assign(row.frame.begin(), row.frame.end());
  return entry;
}

bool ForEachSweep(SqliteConnection& db, const std::function<bool(const SweepRow&)>& take, std::string* reason) {
  // The count runs on the index of a sweep's rows by outcome, without reading the rows.
  SqliteStatement query(db,
                        "SELECT id, started_ns, ended_ns, outcome, "
                        "(SELECT count(*) FROM exchanges WHERE sweep = sweeps.id AND outcome = 'frame') "
                        "FROM sweeps ORDER BY id");
  if (!query) {
    *reason = db.LastError();
    return false;
  }
  int result = 0;
  while ((result = query.Step()) == SQLITE_ROW) {
    SweepRow row;
    row.id = query.Integer(0);
    row.startedNs = query.Integer(1);
    if (!query.IsNull(2)) row.endedNs = query.Integer(2);
    row.outcome = query.Text(3);
    // Only rows whose outcome is 'frame' are counted, so time-outs and other outcomes add nothing
    // to frames.
    row.frames = query.Integer(4);
    // A false return from take ends the walk as a success.
    if (!take(row)) return true;
  }
  if (result != SQLITE_DONE) {
    *reason = db.LastError();
    return false;
  }
  return true;
}

std::string FilterClause(const ExchangeFilter& filter) {
  // " WHERE 1" matches every row, so each part, and any test a caller appends, can start with AND.
  std::string where =
      " WHERE 1" + InClause("sensor", filter.sensors.size()) + InClause("outcome", filter.outcomes.size());
  if (filter.sinceNs) where += " AND requested_ns >= ?";
  if (filter.untilNs) where += " AND requested_ns < ?";
  // Caps the rows at the id fixed when the view opened.
  if (filter.newestId) where += " AND id <= ?";
  if (filter.sweep) where += " AND sweep = ?";
  return where;
}

int BindFilter(sqlite3_stmt* statement, const ExchangeFilter& filter) {
  int index = 1;
  // SQLITE_STATIC binds pointers into `filter` itself, which is why it must outlive the step; each
  // sensor is bound as one byte of text.
  for (const char& sensor : filter.sensors) sqlite3_bind_text(statement, index++, &sensor, 1, SQLITE_STATIC);
  for (const std::string& outcome : filter.outcomes)
    sqlite3_bind_text(statement, index++, outcome.data(), static_cast<int>(outcome.size()), SQLITE_STATIC);
  if (filter.sinceNs) sqlite3_bind_int64(statement, index++, *filter.sinceNs);
  if (filter.untilNs) sqlite3_bind_int64(statement, index++, *filter.untilNs);
  if (filter.newestId) sqlite3_bind_int64(statement, index++, *filter.newestId);
  if (filter.sweep) sqlite3_bind_int64(statement, index++, *filter.sweep);
  // Sensors "3A", one outcome and a sweep bind indices 1 to 4 and return 5.
  return index;
}

bool ForEachExchange(SqliteConnection& db, const ExchangeFilter& filter,
                     const std::function<bool(const ExchangeRowView&)>& take, std::string* reason) {
  SqliteStatement query(db, std::string(kExchangeColumns) + FilterClause(filter) + " ORDER BY requested_ns, id");
  if (!query) {
    *reason = db.LastError();
    return false;
  }
  BindFilter(query.get(), filter);
  int result = 0;
  while ((result = query.Step()) == SQLITE_ROW)
    if (!take(ExchangeAt(query.get()))) return true;
  if (result != SQLITE_DONE) {
    *reason = db.LastError();
    return false;
  }
  return true;
}

std::optional<SweepFrames> ReadSweepFrames(SqliteConnection& db, std::int64_t sweep, std::string* reason) {
  // Read first so that a missing sweep is told apart from one with no frames.
  SqliteStatement head(db, "SELECT outcome FROM sweeps WHERE id = ?");
  if (!head) {
    *reason = db.LastError();
    return std::nullopt;
  }
  head.BindInteger(1, sweep);
  if (head.Step() != SQLITE_ROW) {
    *reason = "no sweep " + std::to_string(sweep);
    return std::nullopt;
  }
  SweepFrames frames;
  frames.outcome = std::string(head.Text(0));
  // In the order the intake stored them: the order their blocks were appended in.
  SqliteStatement rows(db, "SELECT sensor, frame FROM exchanges WHERE sweep = ? AND outcome = 'frame' ORDER BY id");
  if (!rows) {
    *reason = db.LastError();
    return std::nullopt;
  }
  rows.BindInteger(1, sweep);
  int result = 0;
  while ((result = rows.Step()) == SQLITE_ROW) {
    const std::string_view sensor = rows.Text(0);
    const auto bytes = rows.Blob(1);
    // The bytes are copied, since the result outlives the statement.
    frames.frames.emplace_back(sensor.empty() ? '?' : sensor[0], std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  if (result != SQLITE_DONE) {
    *reason = db.LastError();
    return std::nullopt;
  }
  return frames;
}
