#include "history/HistoryQueries.h"

std::string InClause(std::string_view column, std::size_t count) {
  if (count == 0) return {};
  std::string clause = " AND " + std::string(column) + " IN (";
  for (std::size_t i = 0; i < count; ++i) clause += i ? ",?" : "?";
  return clause + ")";
}

ExchangeRow ExchangeAt(sqlite3_stmt* statement) {
  const auto text = [statement](int column) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return chars ? std::string_view(chars, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                 : std::string_view();
  };
  const auto optionalInteger = [statement](int column) -> std::optional<std::int64_t> {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(statement, column);
  };
  ExchangeRow row;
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

ExchangeEntry EntryOf(const ExchangeRow& row) {
  ExchangeEntry entry;
  entry.id = row.id;
  entry.requestedNs = row.requestedNs;
  entry.storedNs = row.storedNs;
  entry.port = row.port;
  entry.device = row.device;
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
    row.frames = query.Integer(4);
    if (!take(row)) return true;
  }
  if (result != SQLITE_DONE) {
    *reason = db.LastError();
    return false;
  }
  return true;
}

bool ForEachExchange(SqliteConnection& db, const ExchangeFilter& filter,
                     const std::function<bool(const ExchangeRow&)>& take, std::string* reason) {
  std::string sql = std::string(kExchangeColumns) + " WHERE 1" + InClause("sensor", filter.sensors.size());
  if (filter.sweep) sql += " AND sweep = :sweep";
  if (filter.sinceNs) sql += " AND requested_ns >= :since";
  if (filter.untilNs) sql += " AND requested_ns < :until";
  sql += " ORDER BY requested_ns, id";
  SqliteStatement query(db, sql);
  if (!query) {
    *reason = db.LastError();
    return false;
  }
  int index = 1;
  for (const std::string& sensor : filter.sensors) query.BindText(index++, sensor);
  if (filter.sweep) query.BindInteger(sqlite3_bind_parameter_index(query.get(), ":sweep"), *filter.sweep);
  if (filter.sinceNs) query.BindInteger(sqlite3_bind_parameter_index(query.get(), ":since"), *filter.sinceNs);
  if (filter.untilNs) query.BindInteger(sqlite3_bind_parameter_index(query.get(), ":until"), *filter.untilNs);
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
    frames.frames.emplace_back(sensor.empty() ? '?' : sensor[0], std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  if (result != SQLITE_DONE) {
    *reason = db.LastError();
    return std::nullopt;
  }
  return frames;
}
