// The history's one writer: a thread that takes the records handed to it and commits them in
// batches, so that whoever hands them over never waits for the disk.
//
// Hand() takes the queue's lock only to copy the record in, and wakes the writer only when it
// waits for work (the first record after it has caught up); it never allocates once the queue
// has grown to the largest batch. The thread swaps the whole queue out under that lock and
// writes outside it, at once: everything that comes while it writes goes into the next
// commit, so the batches grow with the load (a stream of frames back to back is a few commits,
// a frame at the device's pace is committed within a millisecond or so of its intake). After
// each commit it tells who listens in this program (AnnounceHistoryCommit). A write that fails
// (a full disk, a history locked by another program for longer than the busy time-out, a
// corrupt file) stops the history for good: the failure is reported once through `onFailure`
// (from the writer's thread), and records handed after it are dropped.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "history/HistoryRecords.h"
#include "history/Sqlite.h"

class HistoryWriter {
 public:
  using FailureHandler = std::function<void()>;

  // Takes over the open history `db`, kept within `limitBytes`.
  HistoryWriter(SqliteConnection db, std::uint64_t limitBytes, FailureHandler onFailure);
  // Commits what is still queued, then closes the history.
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  // Any thread; never waits for the disk.
  void Hand(HistoryRecord record);
  // The same for an exchange, the record of every request: copied once, straight into the queue.
  void Hand(const ExchangeRecord& exchange);
  // Commits everything handed so far and waits for it; the id sweep `sweep` (the recorder's
  // number) has in the file, or nullopt when the history is not kept (or the sweep unknown).
  std::optional<std::int64_t> CommitAndWait(std::uint64_t sweep);

  bool Failed() const;
  std::string FailureReason() const;

 private:
  void Run();
  bool Prepare();
  bool WriteBatch(std::vector<HistoryRecord>& batch);
  bool Apply(HistoryRecord& record);
  void Fail(std::string reason);
  void Release(std::vector<HistoryRecord>& batch, bool committed);

  SqliteConnection db_;
  const std::uint64_t limitBytes_;
  FailureHandler onFailure_;

  // Used by the writer's thread only.
  SqliteStatement insertExchange_;
  SqliteStatement insertSweep_;
  SqliteStatement endSweep_;
  SqliteStatement insertSession_;
  SqliteStatement endSession_;
  std::int64_t session_ = 0;
  std::unordered_map<std::uint64_t, std::int64_t> sweepIds_;

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<HistoryRecord> queue_;
  bool stopping_ = false;
  bool failed_ = false;
  std::string failure_;
  std::thread thread_;
};
