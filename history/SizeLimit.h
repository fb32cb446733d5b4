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

// When the pages in use come near `limitBytes`, deletes the oldest exchanges (whole sweeps at
// a time) and the sweeps left empty until a good part of the limit is free again, and gives
// back space past the limit (after a lowered limit). Deleted pages are reused by later rows,
// so the file stops growing. False (and the reason) when a step fails.
bool KeepWithinLimit(SqliteConnection& db, std::uint64_t limitBytes, std::string* reason);
