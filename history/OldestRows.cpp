#include "history/OldestRows.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::int64_t kEveryId = std::numeric_limits<std::int64_t>::max();

// The last exchange and sweep that every broker publishing this history has acknowledged; past
// them a row is unsent. A history no lab ever published has no outbox.
struct Outbox {
  std::int64_t exchange = kEveryId;
  std::int64_t sweep = kEveryId;
};

std::optional<Outbox> ReadOutbox(SqliteConnection& db, std::string* reason) {
  const auto table =
      db.QueryInteger("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'lab_acknowledged'", reason);
  if (!table) return std::nullopt;
  if (*table == 0) return Outbox{};
  // A lab that has not yet had an acknowledgement has its table and no row: everything is unsent.
  const auto exchange = db.QueryInteger("SELECT coalesce(min(exchange), 0) FROM lab_acknowledged", reason);
  const auto sweep = db.QueryInteger("SELECT coalesce(min(sweep), 0) FROM lab_acknowledged", reason);
  if (!exchange || !sweep) return std::nullopt;
  return Outbox{*exchange, *sweep};
}

struct Units {
  std::vector<std::int64_t> sweeps;
  std::vector<std::int64_t> loose;  // exchanges outside sweeps
};

// The oldest units, in the order of their first exchanges, until about `rows` exchanges; with
// `sentOnly`, only units the outbox holds nothing of.
std::optional<Units> ChooseOldest(SqliteConnection& db, std::int64_t rows, const Outbox& outbox, bool sentOnly,
                                  std::string* reason) {
  // A sweep row that is missing (gone with an older limit) leaves its exchanges a unit of their own.
  SqliteStatement scan(db,
                       "SELECT e.id, e.sweep, s.id IS NULL OR s.outcome IS NOT NULL"
                       " FROM exchanges e LEFT JOIN sweeps s ON s.id = e.sweep WHERE e.id <= ?1 ORDER BY e.id");
  SqliteStatement newest(db, "SELECT max(id) FROM exchanges WHERE sweep = ?1");
  if (!scan || !newest) {
    *reason = db.LastError();
    return std::nullopt;
  }
  scan.BindInteger(1, sentOnly ? outbox.exchange : kEveryId);
  // Sent: the broker has the sweep's message and every exchange of it.
  auto sent = [&](std::int64_t sweep) {
    newest.BindInteger(1, sweep);
    const bool all = sweep <= outbox.sweep && newest.Step() == SQLITE_ROW && newest.Integer(0) <= outbox.exchange;
    newest.Reset();
    return all;
  };
  Units units;
  std::unordered_map<std::int64_t, bool> going;  // each sweep met: whether it goes
  std::int64_t taken = 0;
  int result = 0;
  while (taken < rows && (result = scan.Step()) == SQLITE_ROW) {
    if (scan.IsNull(1)) {
      units.loose.push_back(scan.Integer(0));
      ++taken;
      continue;
    }
    const std::int64_t sweep = scan.Integer(1);
    const auto [at, first] = going.try_emplace(sweep, false);
    if (first) {
      at->second = scan.Integer(2) != 0 && (!sentOnly || sent(sweep));
      if (at->second) units.sweeps.push_back(sweep);
    }
    if (at->second) ++taken;
  }
  if (taken < rows && result != SQLITE_DONE) {
    *reason = db.LastError();
    return std::nullopt;
  }
  return units;
}

// Runs `statement` with its integer parameters; the rows it changed, or nullopt.
std::optional<std::int64_t> Change(SqliteConnection& db, SqliteStatement& statement,
                                   std::initializer_list<std::int64_t> values, std::string* reason) {
  int index = 0;
  for (const std::int64_t value : values) statement.BindInteger(++index, value);
  const bool done = statement.Step() == SQLITE_DONE;
  statement.Reset();
  if (!done) {
    *reason = db.LastError();
    return std::nullopt;
  }
  return sqlite3_changes64(db.get());
}

std::optional<OldestRowsDeleted> Delete(SqliteConnection& db, const Units& units, const Outbox& outbox, bool sentOnly,
                                        std::string* reason) {
  SqliteStatement unsentOfSweep(db, "DELETE FROM exchanges WHERE sweep = ?1 AND id > ?2");
  SqliteStatement restOfSweep(db, "DELETE FROM exchanges WHERE sweep = ?1");
  SqliteStatement sweep(db, "DELETE FROM sweeps WHERE id = ?1");
  SqliteStatement loose(db, "DELETE FROM exchanges WHERE id = ?1");
  // Sweeps that ended with no exchange at all go with the older ones around them.
  SqliteStatement empty(db,
                        "DELETE FROM sweeps WHERE id < ?1 AND id <= ?2 AND outcome IS NOT NULL"
                        " AND NOT EXISTS (SELECT 1 FROM exchanges WHERE exchanges.sweep = sweeps.id)");
  if (!unsentOfSweep || !restOfSweep || !sweep || !loose || !empty) {
    *reason = db.LastError();
    return std::nullopt;
  }
  OldestRowsDeleted deleted;
  std::int64_t newestSweep = 0;
  for (const std::int64_t id : units.sweeps) {
    const auto unsent = Change(db, unsentOfSweep, {id, outbox.exchange}, reason);
    const auto rest = unsent ? Change(db, restOfSweep, {id}, reason) : std::nullopt;
    const auto row = rest ? Change(db, sweep, {id}, reason) : std::nullopt;
    if (!row) return std::nullopt;
    deleted.unsent += *unsent;
    deleted.exchanges += *unsent + *rest;
    deleted.sweeps += *row;
    newestSweep = std::max(newestSweep, id);
  }
  for (const std::int64_t id : units.loose) {
    const auto row = Change(db, loose, {id}, reason);
    if (!row) return std::nullopt;
    deleted.exchanges += *row;
    if (id > outbox.exchange) deleted.unsent += *row;
  }
  if (newestSweep != 0) {
    const auto rows = Change(db, empty, {newestSweep, sentOnly ? outbox.sweep : kEveryId}, reason);
    if (!rows) return std::nullopt;
    deleted.sweeps += *rows;
  }
  return deleted;
}

}  // namespace

std::optional<OldestRowsDeleted> DeleteOldestRows(SqliteConnection& db, std::int64_t rows, std::string* reason) {
  const auto outbox = ReadOutbox(db, reason);
  if (!outbox) return std::nullopt;
  for (const bool sentOnly : {true, false}) {
    const auto units = ChooseOldest(db, rows, *outbox, sentOnly, reason);
    if (!units) return std::nullopt;
    if (units->sweeps.empty() && units->loose.empty()) continue;
    return Delete(db, *units, *outbox, sentOnly, reason);
  }
  return OldestRowsDeleted{};
}
