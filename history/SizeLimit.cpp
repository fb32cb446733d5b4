#include "history/SizeLimit.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>

#include "history/HistoryFile.h"
#include "history/OldestRows.h"

namespace {

// Trimming starts when the pages in use pass this share of the limit and frees down to the
// lower one: the room between is what the batches until the next check may take, and the
// deletions are few and large.
constexpr std::uint64_t kTrimAbovePercent = 85;
constexpr std::uint64_t kTrimToPercent = 70;
// Exchanges deleted per step: a sixteenth of them, so that a step (and the log it writes) is
// small and never takes much more than needed, and at least a sweep's worth.
constexpr std::int64_t kStepDivisor = 16;
constexpr std::int64_t kFewestRowsPerStep = 30;
constexpr std::uint64_t kLargestLog = std::uint64_t{1} << 20;
// Below this limit a history is made of 1 KiB pages: an empty history is some ten pages.
constexpr std::uint64_t kSmallPagesBelow = std::uint64_t{16} << 20;
constexpr int kSmallPage = 1024;
// How long the truncation of the log waits for a reader (an export, the publisher) to let go.
constexpr int kTruncateWaitMilliseconds = 200;

std::uint64_t LogBytes(SqliteConnection& db) {
  const char* file = sqlite3_db_filename(db.get(), "main");
  struct stat log {};
  if (!file || *file == '\0' || ::stat(sqlite3_filename_wal(file), &log) != 0) return 0;
  return static_cast<std::uint64_t>(log.st_size);
}

// The file's share of the limit: the log's budget, and as much again that it may pass it by.
std::uint64_t FileBudget(std::uint64_t limitBytes) { return limitBytes - 2 * WriteAheadLogBudget(limitBytes); }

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

std::uint64_t WriteAheadLogBudget(std::uint64_t limitBytes) { return std::min(limitBytes / 8, kLargestLog); }

int HistoryPageSize(std::uint64_t limitBytes) { return limitBytes < kSmallPagesBelow ? kSmallPage : 0; }

bool BoundWriteAheadLog(SqliteConnection& db, std::uint64_t limitBytes, std::string* reason) {
  const std::uint64_t budget = WriteAheadLogBudget(limitBytes);
  // Deleted rows are still wiped from the pages that keep others, but a page that goes to the
  // free list is not written again: a trim's log stays the size of the pages it changed. No
  // checkpoint inside a commit: the writer copies the log after it has told of the commit
  // (KeepWithinLimit), so a checkpoint's writes and sync never delay a row's delivery.
  const std::string sql = "PRAGMA secure_delete = FAST; PRAGMA journal_size_limit = " + std::to_string(budget) +
                          "; PRAGMA wal_autocheckpoint = 0;";
  return db.Execute(sql.c_str(), reason);
}

void TruncateWriteAheadLog(SqliteConnection& db) {
  sqlite3_busy_timeout(db.get(), kTruncateWaitMilliseconds);
  sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db.get(), kHistoryBusyMilliseconds);
}

bool KeepWithinLimit(SqliteConnection& db, std::uint64_t limitBytes, std::int64_t* droppedUnsent, std::string* reason) {
  // The log starts again from its beginning only when a writer finds it all copied into the
  // file; with two writers taking turns, one has nearly always added to it since the last
  // checkpoint, and it grows. So a log past its budget is copied and cut here.
  if (LogBytes(db) > WriteAheadLogBudget(limitBytes)) TruncateWriteAheadLog(db);
  const std::uint64_t budget = FileBudget(limitBytes);
  auto pages = ReadPages(db, reason);
  if (!pages) return false;
  if (pages->UsedBytes() * 100 > budget * kTrimAbovePercent) {
    while (pages->UsedBytes() * 100 > budget * kTrimToPercent) {
      const auto rowsNow = db.QueryInteger("SELECT count(*) FROM exchanges", reason);
      if (!rowsNow) return false;
      SqliteTransaction transaction(db);
      if (!transaction.Begun()) {
        *reason = db.LastError();
        return false;
      }
      const auto deleted = DeleteOldestRows(db, std::max(kFewestRowsPerStep, *rowsNow / kStepDivisor), reason);
      if (!deleted || !transaction.Commit(reason)) return false;
      if (deleted->exchanges == 0 && deleted->sweeps == 0) break;
      *droppedUnsent += deleted->unsent;
      // The pages the step wrote leave the log before the next step adds to it.
      TruncateWriteAheadLog(db);
      pages = ReadPages(db, reason);
      if (!pages) return false;
    }
  }
  // Past the limit (it was lowered since the file grew): the free pages go back.
  if (pages->FileBytes() > budget && pages->free > 0) {
    if (!db.Execute("PRAGMA incremental_vacuum", reason)) return false;
    TruncateWriteAheadLog(db);
  }
  return true;
}
