// The exchanges of a history read a page at a time, newest first, for a view over millions of
// rows: keyset pages on the id (`WHERE id < ? ORDER BY id DESC LIMIT n`) on a read-only
// connection of its own, so the view never waits for a writer and never holds the history.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/HistoryQueries.h"
#include "history/Sqlite.h"

class HistoryPages {
 public:
  // Opens the history at `path` read-only, waiting for a writer's lock as every reader does.
  // Null (and the reason in words) when it is missing, unreadable or not a history.
  static std::unique_ptr<HistoryPages> Open(const std::string& path, std::string* reason);
  ~HistoryPages();
  HistoryPages(const HistoryPages&) = delete;
  HistoryPages& operator=(const HistoryPages&) = delete;

  // The newest and oldest ids of all exchanges, nullopt when there are none.
  std::optional<std::int64_t> NewestId();
  std::optional<std::int64_t> OldestId();
  // How many exchanges `selection` takes.
  std::int64_t Count(const ExchangeFilter& selection);
  // How many exchanges `selection` takes that are newer than `id`: the position of `id` in
  // the view, when the selection takes it.
  std::int64_t CountNewerThan(const ExchangeFilter& selection, std::int64_t id);

  // Up to `limit` rows with ids below `belowId` (nullopt: from the newest), newest first.
  std::vector<ExchangeRow> Older(const ExchangeFilter& selection, std::optional<std::int64_t> belowId, int limit);
  // Up to `limit` rows with ids above `aboveId`, the nearest first, returned newest first.
  std::vector<ExchangeRow> Newer(const ExchangeFilter& selection, std::int64_t aboveId, int limit);
  // Up to `limit` rows from position `position` (0: the newest) on, newest first; from the
  // nearer end of the `total` rows the selection takes, for a jump with nothing near it read.
  std::vector<ExchangeRow> FromPosition(const ExchangeFilter& selection, std::int64_t position, std::int64_t total,
                                        int limit);

  // Every stored frame `selection` takes (only rows with a frame), oldest first: its id,
  // request time, sensor and bytes (valid during the call). `take` returns false to stop.
  bool ForEachFrame(const ExchangeFilter& selection,
                    const std::function<bool(std::int64_t id, std::int64_t requestedNs, char sensor,
                                             std::span<const std::uint8_t> frame)>& take);

  // SQLite's words for the last failure; a failed query returns no rows.
  const std::string& LastError() const { return error_; }

 private:
  explicit HistoryPages(SqliteConnection connection) : connection_(std::move(connection)), db_(connection_.get()) {}
  std::vector<ExchangeRow> Rows(const std::string& sql, const ExchangeFilter& selection,
                                const std::vector<std::int64_t>& extra);

  SqliteConnection connection_;
  sqlite3* db_;
  std::string error_;
};
