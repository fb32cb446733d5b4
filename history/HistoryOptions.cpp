/*
 * Turns the command line's history choices into a running recorder. It fills in the default path
 * and size limit, refuses a path that is not a regular file, opens the history for writing and
 * bounds its write-ahead log. It then hands the connection to a writer, and the writer to a
 * recorder stamped with this host's name.
 */
#include "history/HistoryOptions.h"

#include <unistd.h>

#include "history/HistoryFile.h"
#include "history/HistoryPathKind.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryWriter.h"
#include "history/SizeLimit.h"

namespace {

// The buffer is zeroed and gethostname may fill all but its last byte, so the name always ends in
// a zero; when the call fails, the session's host is empty.
std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace

std::unique_ptr<HistoryRecorder> OpenHistory(const HistoryOptions& options, std::function<void()> onFailure,
                                             std::function<void()> onCommitted, const Clock& clock,
                                             std::string* failure) {
  // Cleared first, so that a null return with empty words means the history is turned off.
  failure->clear();
  if (!options.keep) return nullptr;
  const std::string path = options.path.empty() ? DefaultHistoryPath() : options.path;
  const std::uint64_t limit = options.limitBytes ? options.limitBytes : kDefaultHistoryLimit;
  // A FIFO or a device is refused before it is opened, here and by the lab's publisher.
  std::string reason = NotAHistoryFile(path);
  std::optional<SqliteConnection> db =
      reason.empty() ? OpenHistoryForWriting(path, &reason, HistoryPageSize(limit)) : std::nullopt;
  if (!db || !BoundWriteAheadLog(*db, limit, &reason)) {
    *failure = HistoryNotKeptText(path, reason);
    return nullptr;
  }
  auto writer = std::make_unique<HistoryWriter>(std::move(*db), limit, std::move(onFailure), std::move(onCommitted),
                                                options.commits.get());
  return std::make_unique<HistoryRecorder>(std::move(writer), path, HostName(), options.version, &clock);
}
