#include "history/HistoryCommits.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// The watches, and the lock held while they are called or changed. A commit comes at most
// every few milliseconds, so one lock for all is enough.
struct Watches {
  std::mutex mutex;
  std::vector<HistoryCommitWatch*> all;
};

Watches& TheWatches() {
  static Watches watches;
  return watches;
}

}  // namespace

HistoryCommitWatch::HistoryCommitWatch(std::function<void()> listener, std::function<void(std::int64_t)> dropped)
    : listener_(std::move(listener)), dropped_(std::move(dropped)) {
  Watches& watches = TheWatches();
  std::lock_guard lock(watches.mutex);
  watches.all.push_back(this);
}

HistoryCommitWatch::~HistoryCommitWatch() {
  Watches& watches = TheWatches();
  std::lock_guard lock(watches.mutex);
  watches.all.erase(std::remove(watches.all.begin(), watches.all.end(), this), watches.all.end());
}

void AnnounceHistoryCommit() {
  Watches& watches = TheWatches();
  std::lock_guard lock(watches.mutex);
  for (HistoryCommitWatch* watch : watches.all) watch->listener_();
}

void AnnounceUnsentDropped(std::int64_t exchanges) {
  Watches& watches = TheWatches();
  std::lock_guard lock(watches.mutex);
  for (HistoryCommitWatch* watch : watches.all)
    if (watch->dropped_) watch->dropped_(exchanges);
}
