/*
 * Pages through a history's exchanges on a read-only connection. Each query builds its SQL from
 * FilterClause, binds the filter's values through BindFilter, and binds any trailing id, limit or
 * offset after them. Older and Newer walk by id from a known row, FromPosition jumps to a row
 * number, and the counts give totals and positions for the view. A failed query leaves SQLite's
 * message in error_ and returns zero, no rows or false. Statement finalizes each prepared query
 * whichever way a method leaves.
 */
#include "history/HistoryPages.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

#include "history/HistoryFile.h"
#include "history/HistoryQueries.h"

namespace {

struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// A NULL column yields a null pointer, so the span is left empty rather than built from null.
std::span<const std::uint8_t> BlobOf(sqlite3_stmt* statement, int column) {
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
  return bytes ? std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
               : std::span<const std::uint8_t>();
}

// Copies the row's texts and bytes, which the statement's next step would invalidate.
ExchangeRow OwnedRow(sqlite3_stmt* statement) { return OwnedRow(ExchangeAt(statement)); }

}  // namespace

std::unique_ptr<HistoryPages> HistoryPages::Open(const std::string& path, std::string* reason) {
  auto connection = OpenHistoryForReading(path, reason);
  if (!connection) return nullptr;
  return std::unique_ptr<HistoryPages>(new HistoryPages(std::move(*connection)));
}

HistoryPages::~HistoryPages() = default;

std::optional<std::int64_t> HistoryPages::NewestId() {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT max(id) FROM exchanges", -1, &raw, nullptr) != SQLITE_OK) return std::nullopt;
  Statement statement(raw);
  // max() over an empty table still yields one row holding NULL, which is read as no ids.
  if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(raw, 0);
}

std::optional<std::int64_t> HistoryPages::OldestId() {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT min(id) FROM exchanges", -1, &raw, nullptr) != SQLITE_OK) return std::nullopt;
  Statement statement(raw);
  if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(raw, 0);
}

std::int64_t HistoryPages::Count(const ExchangeFilter& selection) {
  const std::string sql = "SELECT count(*) FROM exchanges" + FilterClause(selection);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return 0;
  }
  Statement statement(raw);
  BindFilter(raw, selection);
  if (sqlite3_step(raw) != SQLITE_ROW) {
    error_ = sqlite3_errmsg(db_);
    return 0;
  }
  return sqlite3_column_int64(raw, 0);
}

std::int64_t HistoryPages::CountNewerThan(const ExchangeFilter& selection, std::int64_t id) {
  // FilterClause always opens with " WHERE 1", so the id test can be appended with AND whatever
  // the filter holds.
  const std::string sql = "SELECT count(*) FROM exchanges" + FilterClause(selection) + " AND id > ?";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return 0;
  }
  Statement statement(raw);
  // The id takes the index after the filter's own: sensors "3A" and a since time bind 1 to 3, so
  // the id goes to 4.
  sqlite3_bind_int64(raw, BindFilter(raw, selection), id);
  if (sqlite3_step(raw) != SQLITE_ROW) {
    error_ = sqlite3_errmsg(db_);
    return 0;
  }
  return sqlite3_column_int64(raw, 0);
}

std::vector<ExchangeRow> HistoryPages::Rows(const std::string& sql, const ExchangeFilter& selection,
                                            const std::vector<std::int64_t>& extra) {
  std::vector<ExchangeRow> rows;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return rows;
  }
  Statement statement(raw);
  int index = BindFilter(raw, selection);
  // Extra values bind after the filter's, in the order their placeholders were appended to `sql`.
  for (const std::int64_t value : extra) sqlite3_bind_int64(raw, index++, value);
  int stepped = 0;
  while ((stepped = sqlite3_step(raw)) == SQLITE_ROW) rows.push_back(OwnedRow(raw));
  // A step that fails midway leaves the rows read so far in the result, with the error recorded.
  if (stepped != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
  return rows;
}

std::vector<ExchangeRow> HistoryPages::Older(const ExchangeFilter& selection, std::optional<std::int64_t> belowId,
                                             int limit) {
  std::string sql = kExchangeColumns + FilterClause(selection);
  std::vector<std::int64_t> extra;
  // Without belowId the page starts at the newest row the filter takes.
  if (belowId) {
    sql += " AND id < ?";
    extra.push_back(*belowId);
  }
  sql += " ORDER BY id DESC LIMIT ?";
  extra.push_back(limit);
  return Rows(sql, selection, extra);
}

std::vector<ExchangeRow> HistoryPages::Newer(const ExchangeFilter& selection, std::int64_t aboveId, int limit) {
  const std::string sql = kExchangeColumns + FilterClause(selection) + " AND id > ? ORDER BY id ASC LIMIT ?";
  // Ascending finds the rows just above aboveId, and reversing makes them newest first: ids 13,
  // 14, 15 for aboveId 12 and limit 3 come back as 15, 14, 13.
  auto rows = Rows(sql, selection, {aboveId, limit});
  std::reverse(rows.begin(), rows.end());
  return rows;
}

std::vector<ExchangeRow> HistoryPages::FromPosition(const ExchangeFilter& selection, std::int64_t position,
                                                    std::int64_t total, int limit) {
  // Positions count from 0 at the newest. With total 1000, position 990 and limit 20, end is 1000.
  position = std::clamp<std::int64_t>(position, 0, std::max<std::int64_t>(total, 0));
  const std::int64_t end = std::min<std::int64_t>(position + limit, total);
  // There is nothing to read when total is 0 or limit is not positive.
  if (end <= position) return {};
  // SQLite steps over an OFFSET row by row: counting from the nearer end halves the worst jump.
  if (position <= total - end) {
    // Nearer the newest end, descending skips `position` rows: position 10 with limit 20 reads
    // LIMIT 20 OFFSET 10.
    return Rows(kExchangeColumns + FilterClause(selection) + " ORDER BY id DESC LIMIT ? OFFSET ?", selection,
                {end - position, position});
  }
  // For position 990 of 1000, the 10 oldest rows are read ascending with OFFSET 0 and then
  // reversed, instead of skipping 990 rows from the newest.
  auto rows = Rows(kExchangeColumns + FilterClause(selection) + " ORDER BY id ASC LIMIT ? OFFSET ?", selection,
                   {end - position, total - end});
  std::reverse(rows.begin(), rows.end());
  return rows;
}

bool HistoryPages::ForEachFrame(
    const ExchangeFilter& selection,
    const std::function<bool(std::int64_t, std::int64_t, char, std::span<const std::uint8_t>)>& take) {
  // Ordered by request time as ForEachExchange orders, with id breaking ties; the SQL leaves out
  // rows without a frame.
  const std::string sql = "SELECT id, requested_ns, sensor, frame FROM exchanges" + FilterClause(selection) +
                          " AND frame IS NOT NULL ORDER BY requested_ns, id";
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  Statement statement(raw);
  BindFilter(raw, selection);
  int stepped = 0;
  while ((stepped = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* sensor = sqlite3_column_text(raw, 2);
    // A NULL sensor is passed as '?'. A false return from take stops the walk and still counts as
    // success.
    if (!take(sqlite3_column_int64(raw, 0), sqlite3_column_int64(raw, 1), sensor ? static_cast<char>(sensor[0]) : '?',
              BlobOf(raw, 3)))
      return true;
  }
  if (stepped != SQLITE_DONE) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}
