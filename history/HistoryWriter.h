// The history's one writer: a thread that takes the records handed to it and commits them in
// batches, so that whoever hands them over never waits for the disk.
//
// Hand() copies the record into a ring with no lock (RecordQueue): the window thread neither
// waits nor wakes the writer for a frame while a sweep runs (the writer naps and looks again),
// and allocates nothing unless the writer is a whole ring behind. The thread takes everything
// handed so far and writes it at once: everything that comes while it writes goes into the
// next commit, so the batches grow with the load (a stream of frames back to back is a few
// commits; a frame at the device's pace is committed within a nap, 2 ms, of its intake; a
// sweep's end, a flush, wakes the writer at once). After each commit it tells who listens in
// this program (AnnounceHistoryCommit). A write that fails (a full disk, a history locked by
// another program for longer than the busy time-out, a corrupt file) stops the history for
// good: the failure is reported once through `onFailure` (from the writer's thread), and
// records handed after it are dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "history/HistoryRecords.h"
#include "history/RecordQueue.h"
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

  // One thread hands records (the window thread); it never waits for the disk.
  void Hand(HistoryRecord record);
  // The same for an exchange, the record of every request, whose bytes (the length byte first)
  // are `frame`, not its own: copied once, straight into the queue.
  void Hand(const ExchangeRecord& exchange, std::span<const std::uint8_t> frame);
  // The thread that hands: commits everything handed so far and waits for it; the id sweep
  // `sweep` (the recorder's number) has in the file, or nullopt when the history is not kept
  // (or the sweep unknown).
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

  RecordQueue queue_;
  // Read by Hand() for every record: a line of its own, apart from what the writer's thread
  // writes in the queue.
  alignas(64) std::atomic<bool> failed_{false};
  mutable std::mutex failureMutex_;
  std::string failure_;
  std::thread thread_;
};
