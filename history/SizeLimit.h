// Keeps a history within its size: the oldest sweeps and exchanges go first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "history/Sqlite.h"

constexpr std::uint64_t kDefaultHistoryLimit = std::uint64_t{1} << 30;  // 1G
// Below this a history cannot hold even its schema and one batch with room to spare.
constexpr std::uint64_t kSmallestHistoryLimit = std::uint64_t{64} << 10;

// "500M", "2G", "64K" or a plain number of bytes (K, M, G: powers of 1024); nullopt for
// anything else, or for less than kSmallestHistoryLimit.
std::optional<std::uint64_t> ParseHistoryLimit(const std::string& text);

// The file and its write-ahead log share the limit: the log is checkpointed once it holds an
// eighth of the limit (at most 1 MiB), and cut back to that size when it starts again, so the
// file keeps the limit less twice that (the log may pass its mark by one batch).
std::uint64_t WriteAheadLogBudget(std::uint64_t limitBytes);
// The page size a new history is made with: small pages for a small limit, where the tables
// and indexes of an empty history would otherwise take most of it.
int HistoryPageSize(std::uint64_t limitBytes);
// Sets the connection that writes the history to keep its log within the budget.
bool BoundWriteAheadLog(SqliteConnection& db, std::uint64_t limitBytes, std::string* reason);
// Copies the log into the file and cuts it to nothing, when no reader holds it (waiting only
// briefly for one that does).
void TruncateWriteAheadLog(SqliteConnection& db);

// When the pages in use come near the file's share of `limitBytes`, deletes the oldest whole
// sweeps and exchanges outside sweeps (OldestRows) until a good part of it is free again, and
// gives back space past it (after a lowered limit); then truncates the log the deletions made.
// Deleted pages are reused by later rows, so the file stops growing. Adds to `droppedUnsent`
// the exchanges deleted before a broker acknowledged them. False (and the reason) when a step
// fails.
bool KeepWithinLimit(SqliteConnection& db, std::uint64_t limitBytes, std::int64_t* droppedUnsent, std::string* reason);
