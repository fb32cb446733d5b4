// Who hears, within this program, that a history's writer has committed: the lab's publisher,
// which then reads the new rows at once instead of at its next look at the file.
//
// Any thread. A listener is called on the writer's thread, right after each commit; it must
// only wake someone (no disk, no wait). A watch that ends waits for a call in progress, so
// that nothing is called after its owner is gone.
#pragma once

#include <cstdint>
#include <functional>

class HistoryCommitWatch {
 public:
  // `dropped` hears how many exchanges the size limit deleted before a broker had them.
  explicit HistoryCommitWatch(std::function<void()> listener, std::function<void(std::int64_t)> dropped = {});
  ~HistoryCommitWatch();
  HistoryCommitWatch(const HistoryCommitWatch&) = delete;
  HistoryCommitWatch& operator=(const HistoryCommitWatch&) = delete;

 private:
  std::function<void()> listener_;
  std::function<void(std::int64_t)> dropped_;
  friend void AnnounceHistoryCommit();
  friend void AnnounceUnsentDropped(std::int64_t exchanges);
};

// The writer's thread: rows were committed.
void AnnounceHistoryCommit();
// The writer's thread: the size limit deleted `exchanges` rows that no broker had acknowledged.
void AnnounceUnsentDropped(std::int64_t exchanges);
