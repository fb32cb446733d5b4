// The hand-over between the thread that records (the window thread) and the history's writer.
//
// One thread puts, one thread takes. A record goes into a fixed ring of slots with no lock: the
// putter fills the next free slot and publishes it with one atomic store, so that a frame's
// intake costs a copy and that store, whatever the writer is doing. Only when the writer is a
// whole ring behind (a disk that stalls) do records go to a locked overflow list, which keeps
// their order: while it holds any, nothing goes into the ring, and the taker empties the ring
// before the list.
//
// Waking a thread is a system call, several times a frame's whole intake: an exchange never
// wakes the taker while it naps. When there is nothing to take, the taker naps (`nap`) and looks
// again, so an exchange waits at most a nap; only after `idleBeforeSleep` without records does it
// sleep until woken, and then the next exchange wakes it (a check that costs one load when it
// does not sleep; the barrier that makes the check sound is paid by the taker as it goes to
// sleep, not by every record). Every other record (a sweep's start and end, a flush, the
// session's) wakes it at once: a sweep's end is reported only once its rows are committed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "history/AsymmetricFence.h"
#include "history/HistoryRecords.h"

class RecordQueue {
 public:
  // 4096 slots of ~300 bytes: a writer that commits some 400 000 rows a second is this far
  // behind only when the disk stalls for longer than the busy time-out lets it.
  static constexpr std::uint64_t kSlots = 4096;
  // 2 ms: a frame is committed within 2 ms of its intake, and a writer that naps through a sweep
  // (a frame every 70 ms at the fastest, a silent sensor's time-out) wakes 500 times a second.
  static constexpr std::chrono::milliseconds kNap{2};
  static constexpr std::chrono::milliseconds kIdleBeforeSleep{1000};

  explicit RecordQueue(std::chrono::milliseconds nap = kNap,
                       std::chrono::milliseconds idleBeforeSleep = kIdleBeforeSleep);
  RecordQueue(const RecordQueue&) = delete;
  RecordQueue& operator=(const RecordQueue&) = delete;

  // The putting thread only.
  void Put(HistoryRecord record);
  // An exchange without its bytes, and the bytes (the length byte first), copied once.
  void Put(const ExchangeRecord& exchange, std::span<const std::uint8_t> frame);

  // The taking thread only: moves every record put so far to the end of `into`, in the order
  // they were put; waits for one when there is none. Returns false, with nothing taken, once
  // Stop() was called and everything put before it has been taken.
  bool Take(std::vector<HistoryRecord>& into);

  // Any thread: Take() returns what is left, then false.
  void Stop();

 private:
  // Fills the next slot (or the overflow) with `fill`; wakes the taker when `wake`, or when it
  // sleeps.
  template <typename Fill>
  void PutWith(Fill&& fill, bool wake);
  void TakeRing(std::vector<HistoryRecord>& into);
  // The taker: waits until woken, or for at most `atMost`; whether Stop() was called.
  bool WaitForWake(std::optional<std::chrono::milliseconds> atMost);
  void Wake();
  void PrepareSlot(std::uint64_t position);

  const std::chrono::milliseconds nap_;
  const std::chrono::milliseconds idleBeforeSleep_;
  std::unique_ptr<HistoryRecord[]> slots_;
  const AsymmetricFence fence_;  // between a record's publication and the look at sleeping_

  // Each counter on a cache line of its own, so that the two threads do not share one line
  // for what only one of them writes.
  alignas(64) std::atomic<std::uint64_t> tail_{0};  // the next slot to fill; written by the putter
  std::uint64_t headSeen_ = 0;                      // the putter's last look at head_
  alignas(64) std::atomic<std::uint64_t> head_{0};  // the next slot to take; written by the taker
  alignas(64) std::atomic<bool> sleeping_{false};   // the taker waits, or is about to
  std::atomic<bool> overflowing_{false};            // records wait in overflow_

  // What the taker writes as it naps and takes, apart from what the putter reads for every
  // record above.
  alignas(64) std::mutex mutex_;
  std::condition_variable woken_;
  bool wake_ = false;
  bool stopping_ = false;
  std::optional<std::chrono::steady_clock::time_point> idleSince_;  // the taker's
  std::vector<HistoryRecord> overflow_;
};
