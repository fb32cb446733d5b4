/*
 * Keeps the watch list under one mutex that stays held while callbacks run. A watch's destructor
 * needs the same lock to leave the list, so it cannot finish during a call to that watch.
 */
#include "history/HistoryCommits.h"

#include <algorithm>
#include <utility>

void HistoryCommits::Announce() {
  std::lock_guard lock(mutex_);
  for (HistoryCommitWatch* watch : watches_) watch->listener_();
}

void HistoryCommits::AnnounceUnsentDropped(std::int64_t exchanges) {
  std::lock_guard lock(mutex_);
  for (HistoryCommitWatch* watch : watches_)
    if (watch->dropped_) watch->dropped_(exchanges);
}

HistoryCommitWatch::HistoryCommitWatch(HistoryCommits& commits, std::function<void()> listener,
                                       std::function<void(std::int64_t)> dropped)
    : commits_(commits), listener_(std::move(listener)), dropped_(std::move(dropped)) {
  std::lock_guard lock(commits_.mutex_);
  commits_.watches_.push_back(this);
}

HistoryCommitWatch::~HistoryCommitWatch() {
  std::lock_guard lock(commits_.mutex_);
  std::erase(commits_.watches_, this);
}
