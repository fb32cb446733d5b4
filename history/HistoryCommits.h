// Who hears, within this program, that a history's writer has committed: the lab's publisher,
// which then reads the new rows at once instead of at its next look at the file.
//
// Any thread. A listener is called on the writer's thread, right after each commit; it must
// only wake someone (no disk, no wait). A watch that ends waits for a call in progress, so
// that nothing is called after its owner is gone.
#pragma once

#include <functional>

class HistoryCommitWatch {
 public:
  explicit HistoryCommitWatch(std::function<void()> listener);
  ~HistoryCommitWatch();
  HistoryCommitWatch(const HistoryCommitWatch&) = delete;
  HistoryCommitWatch& operator=(const HistoryCommitWatch&) = delete;

 private:
  std::function<void()> listener_;
  friend void AnnounceHistoryCommit();
};

// The writer's thread: rows were committed.
void AnnounceHistoryCommit();
