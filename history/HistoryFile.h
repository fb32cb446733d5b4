// Opening a history: a file marked as Velnor's (application id "VLNR", schema version 1),
// made so when it is new or empty, and never changed when it is anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "history/Sqlite.h"

constexpr std::int64_t kHistoryApplicationId = 0x564C4E52;  // "VLNR"
constexpr std::int64_t kHistorySchemaVersion = 1;

// How long a write waits for another program that holds the history's write lock.
constexpr int kHistoryBusyMilliseconds = 10000;

// Opens the history at `path` for writing: a file that does not exist yet (with its folder) or
// is empty is made a history; an existing history is checked and opened as it is. Anything
// else is left untouched (known from its header, or its log read without a checkpoint, before
// anything could be written): nullopt, with the reason in words. A history made here has pages
// of `pageSize` bytes (0: SQLite's default).
std::optional<SqliteConnection> OpenHistoryForWriting(const std::string& path, std::string* reason, int pageSize = 0);

// Opens an existing history for reading only; nullopt (and the reason) for a file that is
// missing, unreadable or not a history. Its header is checked before SQLite opens it, and the
// connection leaves nothing beside the file that was not there and changes none of its bytes.
std::optional<SqliteConnection> OpenHistoryForReading(const std::string& path, std::string* reason);

// The default history: $XDG_DATA_HOME/velnor/history.sqlite, ~/.local/share/... without it.
std::string DefaultHistoryPath();
