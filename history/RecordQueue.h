// The hand-over between the thread that records (the window thread) and the history's writer:
// a mutex, a vector the writer swaps out, and a condition variable.
//
// The writer sleeps while there is nothing to write, and a record wakes it only when it sleeps:
// at most one wake-up per record, none while idle, and records put while it writes go into its
// next batch without one. At the device's pace (a frame every 70 ms at the fastest) a record
// costs the window thread a copy, a lock nobody else holds, and now and then a notify: a few
// microseconds of its 70 ms (docs/performance.md, "The history").
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "history/HistoryRecords.h"

class RecordQueue {
 public:
  // `beforeSleep` (tests) is called on the taking thread each time it is about to sleep, with the
  // queue's lock held: it must not call the queue.
  explicit RecordQueue(std::function<void()> beforeSleep = nullptr);
  RecordQueue(const RecordQueue&) = delete;
  RecordQueue& operator=(const RecordQueue&) = delete;

  // Any thread.
  void Put(HistoryRecord record);
  // An exchange without its bytes, and the bytes (the length byte first), copied once.
  void Put(const ExchangeRecord& exchange, std::span<const std::uint8_t> frame);

  // The taking thread only: moves every record put so far to the end of `into`, in the order
  // they were put; sleeps until one comes when there is none. Returns false, with nothing
  // taken, once Stop() was called and everything put before it has been taken.
  bool Take(std::vector<HistoryRecord>& into);
  // The same without sleeping: false when there was nothing to take.
  bool TakeReady(std::vector<HistoryRecord>& into);

  // Any thread: Take() returns what is left, then false.
  void Stop();
  // How often the taker woke from its sleep (for a record, or for Stop).
  std::uint64_t Wakes() const;

 private:
  bool MoveOut(std::vector<HistoryRecord>& into);

  std::function<void()> beforeSleep_;
  mutable std::mutex mutex_;
  std::condition_variable put_;
  std::vector<HistoryRecord> records_;
  bool sleeping_ = false;
  bool stopping_ = false;
  std::uint64_t wakes_ = 0;
};
