#include "history/SizeLimit.h"

#include <algorithm>
#include <charconv>

namespace {

// Trimming starts when the pages in use pass this share of the limit and frees down to the
// lower one: the room between is what the batches until the next check may take, and the
// deletions are few and large.
constexpr std::uint64_t kTrimAbovePercent = 85;
constexpr std::uint64_t kTrimToPercent = 70;
// Exchanges deleted per step: a sixteenth of them, so that a step is quick and never takes
// much more than needed, and at least a sweep's worth.
constexpr std::int64_t kStepDivisor = 16;
constexpr std::int64_t kFewestRowsPerStep = 30;

struct Pages {
  std::uint64_t size = 0;   // bytes per page
  std::uint64_t count = 0;  // pages in the file
  std::uint64_t free = 0;   // of those, on the free list
  std::uint64_t UsedBytes() const { return (count - free) * size; }
  std::uint64_t FileBytes() const { return count * size; }
};

std::optional<Pages> ReadPages(SqliteConnection& db, std::string* reason) {
  const auto size = db.QueryInteger("PRAGMA page_size", reason);
  const auto count = db.QueryInteger("PRAGMA page_count", reason);
  const auto free = db.QueryInteger("PRAGMA freelist_count", reason);
  if (!size || !count || !free) return std::nullopt;
  return Pages{static_cast<std::uint64_t>(*size), static_cast<std::uint64_t>(*count),
               static_cast<std::uint64_t>(*free)};
}

// Deletes the oldest kRowsPerStep exchanges, and with them the rest of the sweep the last of
// them belongs to, and the sweeps that have ended and no longer hold a row. False when there
// was nothing left to delete.
bool DeleteOldest(SqliteConnection& db, std::string* reason) {
  const auto rowsNow = db.QueryInteger("SELECT count(*) FROM exchanges", reason);
  if (!rowsNow) return false;
  SqliteStatement last(db, "SELECT id, sweep FROM exchanges ORDER BY id LIMIT 1 OFFSET ?");
  if (!last) {
    *reason = db.LastError();
    return false;
  }
  last.BindInteger(1, std::max(kFewestRowsPerStep, *rowsNow / kStepDivisor) - 1);
  std::int64_t upTo = 0;
  std::int64_t sweep = 0;
  if (last.Step() == SQLITE_ROW) {
    upTo = last.Integer(0);
    sweep = last.IsNull(1) ? 0 : last.Integer(1);
  } else {
    const auto newest = db.QueryInteger("SELECT coalesce(max(id), 0) FROM exchanges", reason);
    if (!newest) return false;
    upTo = *newest;
  }
  const auto before = db.QueryInteger("SELECT count(*) FROM exchanges", reason);
  const auto sweepsBefore = db.QueryInteger("SELECT count(*) FROM sweeps WHERE ended_ns IS NOT NULL", reason);
  if (!before || !sweepsBefore) return false;

  SqliteStatement rows(db, "DELETE FROM exchanges WHERE id <= ?1 OR (?2 <> 0 AND sweep = ?2)");
  rows.BindInteger(1, upTo);
  rows.BindInteger(2, sweep);
  if (rows.Step() != SQLITE_DONE) {
    *reason = db.LastError();
    return false;
  }
  // A sweep goes with its rows: the ended ones no row refers to any more, oldest first.
  SqliteStatement sweeps(db,
                         "DELETE FROM sweeps WHERE ended_ns IS NOT NULL AND id <= "
                         "coalesce((SELECT min(sweep) FROM exchanges WHERE sweep IS NOT NULL) - 1, "
                         "(SELECT max(id) FROM sweeps)) "
                         "AND NOT EXISTS (SELECT 1 FROM exchanges WHERE exchanges.sweep = sweeps.id)");
  if (sweeps.Step() != SQLITE_DONE) {
    *reason = db.LastError();
    return false;
  }
  const auto after = db.QueryInteger("SELECT count(*) FROM exchanges", reason);
  const auto sweepsAfter = db.QueryInteger("SELECT count(*) FROM sweeps WHERE ended_ns IS NOT NULL", reason);
  if (!after || !sweepsAfter) return false;
  return *after < *before || *sweepsAfter < *sweepsBefore;
}

}  // namespace

std::optional<std::uint64_t> ParseHistoryLimit(const std::string& text) {
  std::uint64_t number = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(begin, end, number);
  if (error != std::errc() || rest == begin) return std::nullopt;
  unsigned shift = 0;
  if (rest != end) {
    if (rest + 1 != end) return std::nullopt;
    switch (*rest) {
      case 'K':
      case 'k':
        shift = 10;
        break;
      case 'M':
      case 'm':
        shift = 20;
        break;
      case 'G':
      case 'g':
        shift = 30;
        break;
      default:
        return std::nullopt;
    }
  }
  if (number > (std::uint64_t{1} << 50) >> shift) return std::nullopt;
  const std::uint64_t bytes = number << shift;
  if (bytes < kSmallestHistoryLimit) return std::nullopt;
  return bytes;
}

bool KeepWithinLimit(SqliteConnection& db, std::uint64_t limitBytes, std::string* reason) {
  auto pages = ReadPages(db, reason);
  if (!pages) return false;
  if (pages->UsedBytes() * 100 > limitBytes * kTrimAbovePercent) {
    while (pages->UsedBytes() * 100 > limitBytes * kTrimToPercent) {
      SqliteTransaction transaction(db);
      if (!transaction.Begun()) {
        *reason = db.LastError();
        return false;
      }
      std::string why;
      const bool deleted = DeleteOldest(db, &why);
      if (!why.empty()) {
        *reason = why;
        return false;
      }
      if (!transaction.Commit(reason)) return false;
      if (!deleted) break;
      pages = ReadPages(db, reason);
      if (!pages) return false;
    }
  }
  // Past the limit (it was lowered since the file grew): the free pages go back.
  if (pages->FileBytes() > limitBytes && pages->free > 0) {
    if (!db.Execute("PRAGMA incremental_vacuum", reason)) return false;
  }
  return true;
}
