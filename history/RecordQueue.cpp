/*
 * Put appends under the mutex and notifies only when the taker has set sleeping_, clearing that
 * flag itself so the wait's predicate passes. Take drains the vector or parks with the flag set.
 * Stop clears the same flag, so a parked taker wakes and returns false once nothing is left.
 */
#include "history/RecordQueue.h"

#include <algorithm>
#include <iterator>
#include <utility>

RecordQueue::RecordQueue(std::function<void()> beforeSleep) : beforeSleep_(std::move(beforeSleep)) {}

void RecordQueue::Put(HistoryRecord record) {
  std::unique_lock lock(mutex_);
  records_.push_back(std::move(record));
  if (!sleeping_) return;
  sleeping_ = false;
  // The lock is let go before the notify, so the woken taker does not block at once on a mutex
  // still held here.
  lock.unlock();
  put_.notify_one();
}

void RecordQueue::Put(const ExchangeRecord& exchange, std::span<const std::uint8_t> frame) {
  ExchangeRecord copy = exchange;
  // Bytes past the record's frame capacity are dropped: the copied length is the smaller of the
  // two sizes.
  copy.length = static_cast<std::uint8_t>(std::min(frame.size(), copy.frame.size()));
  std::copy_n(frame.begin(), copy.length, copy.frame.begin());
  Put(HistoryRecord(std::move(copy)));
}

bool RecordQueue::MoveOut(std::vector<HistoryRecord>& into) {
  if (records_.empty()) return false;
  // An empty target takes the queue's buffer by swap, with no element moved, and the queue keeps
  // the target's old capacity.
  if (into.empty()) {
    std::swap(into, records_);
  } else {
    std::move(records_.begin(), records_.end(), std::back_inserter(into));
    records_.clear();
  }
  return true;
}

bool RecordQueue::Take(std::vector<HistoryRecord>& into) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (MoveOut(into)) return true;
    if (stopping_) return false;
    sleeping_ = true;
    if (beforeSleep_) beforeSleep_();
    put_.wait(lock, [this] { return !sleeping_; });
    ++wakes_;
  }
}

bool RecordQueue::TakeReady(std::vector<HistoryRecord>& into) {
  std::lock_guard lock(mutex_);
  return MoveOut(into);
}

void RecordQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    sleeping_ = false;
  }
  put_.notify_one();
}

std::uint64_t RecordQueue::Wakes() const {
  std::lock_guard lock(mutex_);
  return wakes_;
}
