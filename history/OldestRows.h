// What the size limit deletes, oldest first: whole sweeps that have ended, with their
// exchanges, and exchanges outside sweeps, each unit as old as its first exchange. A sweep that
// still runs (no outcome: this program's, or another writer's) is never touched, nor any part
// of it. The lab's outbox (rows a broker has not acknowledged yet, by `lab_acknowledged`) goes
// only when nothing else is left, and what goes of it is counted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "history/Sqlite.h"

struct OldestRowsDeleted {
  std::int64_t exchanges = 0;  // exchanges deleted
  std::int64_t sweeps = 0;     // sweeps deleted
  std::int64_t unsent = 0;     // of the exchanges, those no broker had acknowledged
};

// Inside the caller's transaction: deletes the oldest units until about `rows` exchanges went
// (whole sweeps, so a few more). Nothing deleted: nothing is left that may go.
std::optional<OldestRowsDeleted> DeleteOldestRows(SqliteConnection& db, std::int64_t rows, std::string* reason);
