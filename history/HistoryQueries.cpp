#include "history/HistoryQueries.h"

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
  std::string sql =
      "SELECT id, requested_ns, stored_ns, port, device, sensor, trigger, sweep, outcome, frame FROM exchanges "
      "WHERE 1";
  if (!filter.sensors.empty()) {
    sql += " AND sensor IN (";
    for (std::size_t i = 0; i < filter.sensors.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
  }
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
  while ((result = query.Step()) == SQLITE_ROW) {
    ExchangeRow row;
    row.id = query.Integer(0);
    row.requestedNs = query.Integer(1);
    if (!query.IsNull(2)) row.storedNs = query.Integer(2);
    row.port = query.Text(3);
    row.device = query.Text(4);
    row.sensor = query.Text(5);
    row.trigger = query.Text(6);
    if (!query.IsNull(7)) row.sweep = query.Integer(7);
    row.outcome = query.Text(8);
    row.frame = query.Blob(9);
    if (!take(row)) return true;
  }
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
