// Who hears, within this program, that a history's writer has committed: the lab's publisher,
// which then reads the new rows at once instead of at its next look at the file. The program's
// entry makes one and hands it to the writer (through the history's options) and to the lab.
//
// Any thread. A listener is called on the writer's thread, right after each commit; it must
// only wake someone (no disk, no wait). A watch that ends waits for a call in progress, so
// that nothing is called after its owner is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class HistoryCommitWatch;

class HistoryCommits {
 public:
  // The writer's thread: rows were committed.
  void Announce();
  // The writer's thread: the size limit deleted `exchanges` rows that no broker had acknowledged.
  void AnnounceUnsentDropped(std::int64_t exchanges);

 private:
  friend class HistoryCommitWatch;
  // Held while the watches are called or changed. A commit comes at most every few
  // milliseconds, so one lock for all is enough.
  std::mutex mutex_;
  std::vector<HistoryCommitWatch*> watches_;
};

class HistoryCommitWatch {
 public:
  // `dropped` hears how many exchanges the size limit deleted before a broker had them.
  HistoryCommitWatch(HistoryCommits& commits, std::function<void()> listener,
                     std::function<void(std::int64_t)> dropped = {});
  ~HistoryCommitWatch();
  HistoryCommitWatch(const HistoryCommitWatch&) = delete;
  HistoryCommitWatch& operator=(const HistoryCommitWatch&) = delete;

 private:
  friend class HistoryCommits;
  HistoryCommits& commits_;
  std::function<void()> listener_;
  std::function<void(std::int64_t)> dropped_;
};
