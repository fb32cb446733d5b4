#include "history/RecordQueue.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The record's fields, then only as many bytes as the frame has: a short frame does not cost
// the copy of a long one.
void CopyExchange(HistoryRecord& slot, const ExchangeRecord& exchange, std::span<const std::uint8_t> frame) {
  auto* to = std::get_if<ExchangeRecord>(&slot);
  if (!to) to = &slot.emplace<ExchangeRecord>();
  to->sweep = exchange.sweep;
  to->requestedNs = exchange.requestedNs;
  to->storedNs = exchange.storedNs;
  to->device = exchange.device;
  to->port = exchange.port;
  to->sensor = exchange.sensor;
  to->trigger = exchange.trigger;
  to->outcome = exchange.outcome;
  const std::size_t length = std::min(frame.size(), to->frame.size());
  to->length = static_cast<std::uint8_t>(length);
  if (length != 0) std::memcpy(to->frame.data(), frame.data(), length);
}

}  // namespace

RecordQueue::RecordQueue(std::chrono::milliseconds nap, std::chrono::milliseconds idleBeforeSleep)
    : nap_(nap), idleBeforeSleep_(idleBeforeSleep), slots_(std::make_unique<HistoryRecord[]>(kSlots)) {}

void RecordQueue::Put(HistoryRecord record) {
  const bool exchange = std::holds_alternative<ExchangeRecord>(record);
  PutWith([&](HistoryRecord& slot) { slot = std::move(record); }, !exchange);
}

void RecordQueue::Put(const ExchangeRecord& exchange, std::span<const std::uint8_t> frame) {
  PutWith([&](HistoryRecord& slot) { CopyExchange(slot, exchange, frame); }, false);
}

template <typename Fill>
void RecordQueue::PutWith(Fill&& fill, bool wake) {
  const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
  if (!overflowing_.load(std::memory_order_acquire)) {
    if (tail - headSeen_ == kSlots) headSeen_ = head_.load(std::memory_order_acquire);
    if (tail - headSeen_ < kSlots) {
      fill(slots_[tail % kSlots]);
      // With the taker's heavy store as it goes to sleep: either it sees this record, or this
      // thread sees that it sleeps.
      fence_.LightStore(tail_, tail + 1);
      if (wake || sleeping_.load(std::memory_order_seq_cst)) Wake();
      PrepareSlot(tail + 1);
      return;
    }
  }
  {
    std::lock_guard lock(mutex_);
    overflowing_.store(true, std::memory_order_release);
    fill(overflow_.emplace_back());
  }
  Wake();
}

// The next slot's memory was last read by the writer, on another core: asks for it now, for
// writing, so that the next record is copied into this core's cache instead of waiting there
// for each line to come over (most of a hand-over's cost otherwise). A hint: it changes no value.
void RecordQueue::PrepareSlot(std::uint64_t position) {
  const auto* slot = reinterpret_cast<const char*>(&slots_[position % kSlots]);
  for (std::size_t line = 0; line < sizeof(HistoryRecord); line += 64) __builtin_prefetch(slot + line, 1);
}

void RecordQueue::Wake() {
  {
    std::lock_guard lock(mutex_);
    wake_ = true;
  }
  woken_.notify_one();
}

void RecordQueue::TakeRing(std::vector<HistoryRecord>& into) {
  std::uint64_t head = head_.load(std::memory_order_relaxed);
  const std::uint64_t tail = tail_.load(std::memory_order_acquire);
  for (; head != tail; ++head) into.push_back(std::move(slots_[head % kSlots]));
  head_.store(head, std::memory_order_release);
}

bool RecordQueue::Take(std::vector<HistoryRecord>& into) {
  const std::size_t before = into.size();
  bool stopping = false;
  for (;;) {
    TakeRing(into);
    if (overflowing_.load(std::memory_order_acquire)) {
      std::lock_guard lock(mutex_);
      // The putter has not used the ring since the list began, and cannot while this lock is
      // held: what the ring holds now came before the list.
      TakeRing(into);
      std::move(overflow_.begin(), overflow_.end(), std::back_inserter(into));
      overflow_.clear();
      overflowing_.store(false, std::memory_order_release);
    }
    if (into.size() != before) {
      idleSince_.reset();
      return true;
    }
    if (stopping) return false;

    const auto now = std::chrono::steady_clock::now();
    if (!idleSince_) idleSince_ = now;
    if (now - *idleSince_ < idleBeforeSleep_) {
      // A nap: exchanges put meanwhile wait for its end, without a wake.
      stopping = WaitForWake(nap_);
      continue;
    }
    const bool handshake = fence_.HeavyStore(sleeping_, true);
    const bool waiting = tail_.load(std::memory_order_seq_cst) != head_.load(std::memory_order_relaxed) ||
                         overflowing_.load(std::memory_order_seq_cst);
    // Without the barrier a record put from now on might go unseen: a nap, not a sleep.
    if (!waiting) stopping = WaitForWake(handshake ? std::nullopt : std::optional(nap_));
    sleeping_.store(false, std::memory_order_relaxed);
  }
}

bool RecordQueue::WaitForWake(std::optional<std::chrono::milliseconds> atMost) {
  std::unique_lock lock(mutex_);
  const auto woken = [this] { return wake_ || stopping_; };
  if (atMost)
    woken_.wait_for(lock, *atMost, woken);
  else
    woken_.wait(lock, woken);
  wake_ = false;
  return stopping_;
}

void RecordQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  woken_.notify_one();
}
