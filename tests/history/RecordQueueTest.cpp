// The hand-over between the thread that records and the history's writer: order, the writer's
// wake-ups, and its end.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "history/RecordQueue.h"

namespace {

using namespace std::chrono_literals;

// Exchanges numbered by their request time, each `every`th record a sweep's end instead,
// numbered by its end time; the frame's bytes repeat the number.
void PutNumbered(RecordQueue& queue, std::int64_t from, std::int64_t to, std::int64_t every = 0) {
  for (std::int64_t n = from; n < to; ++n) {
    if (every != 0 && n % every == 0) {
      queue.Put(SweepEndRecord{1, n, SweepOutcome::Complete});
      continue;
    }
    ExchangeRecord exchange;
    exchange.requestedNs = n;
    const std::uint8_t frame[] = {2, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
    queue.Put(exchange, frame);
  }
}

std::int64_t NumberOf(const HistoryRecord& record) {
  if (const auto* exchange = std::get_if<ExchangeRecord>(&record)) {
    const auto n = exchange->requestedNs;
    const bool bytesKept = exchange->length == 3 && exchange->frame[0] == 2 &&
                           exchange->frame[1] == static_cast<std::uint8_t>(n) &&
                           exchange->frame[2] == static_cast<std::uint8_t>(n >> 8);
    return bytesKept ? n : -1;
  }
  if (const auto* end = std::get_if<SweepEndRecord>(&record)) return end->endedNs;
  return -2;
}

void ExpectNumbered(const std::vector<HistoryRecord>& taken, std::int64_t from, std::int64_t to) {
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(to - from));
  for (std::size_t i = 0; i < taken.size(); ++i)
    ASSERT_EQ(NumberOf(taken[i]), from + static_cast<std::int64_t>(i)) << "record " << i;
}

TEST(RecordQueue, RecordsComeOutAsTheyWentIn) {
  RecordQueue queue;
  PutNumbered(queue, 0, 10'000, 1000);
  std::vector<HistoryRecord> taken;
  ASSERT_TRUE(queue.Take(taken));
  ExpectNumbered(taken, 0, 10'000);

  taken.clear();
  PutNumbered(queue, 0, 10);
  ASSERT_TRUE(queue.Take(taken));
  ExpectNumbered(taken, 0, 10);
}

// The taker takes while the putter puts, slower than it at times, so that the ring fills and
// empties again and again: every record once, in order.
TEST(RecordQueue, ATakerBesideThePutterGetsEveryRecordOnceInOrder) {
  RecordQueue queue;
  constexpr std::int64_t kRecords = 200'000;
  auto taker = std::async(std::launch::async, [&] {
    std::vector<HistoryRecord> taken;
    std::vector<HistoryRecord> batch;
    while (queue.Take(batch)) {
      for (auto& record : batch) taken.push_back(std::move(record));
      if (batch.size() % 3 == 0) std::this_thread::yield();
      batch.clear();
    }
    return taken;
  });
  PutNumbered(queue, 0, kRecords, 777);
  queue.Stop();
  ASSERT_EQ(taker.wait_for(60s), std::future_status::ready) << "the taker never ended";
  ExpectNumbered(taker.get(), 0, kRecords);
}

// The writer's wake-ups, counted on the queue, with the taker's steps sequenced by hand: a
// record put while it sleeps wakes it once; records put while it is awake (writing the last
// batch) wake it not at all; nothing wakes it while nothing comes.
TEST(RecordQueue, TheTakerWakesOncePerRecordAtMostAndNeverWhileIdle) {
  std::mutex mutex;
  std::condition_variable changed;
  int sleeps = 0;          // times the taker went to sleep
  int batches = 0;         // batches it took
  bool holdTaker = false;  // the taker, between two takes, waits while this holds
  RecordQueue queue([&] {
    std::lock_guard lock(mutex);
    ++sleeps;
    changed.notify_all();
  });
  const auto awaitState = [&](auto done) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 60s, done)) << "the taker did not get there";
  };

  PutNumbered(queue, 0, 3);  // before the taker runs: taken without a sleep
  std::vector<HistoryRecord> taken;
  auto taker = std::async(std::launch::async, [&] {
    std::vector<HistoryRecord> batch;
    while (queue.Take(batch)) {
      std::unique_lock lock(mutex);
      for (auto& record : batch) taken.push_back(std::move(record));
      batch.clear();
      ++batches;
      changed.notify_all();
      changed.wait(lock, [&] { return !holdTaker; });
    }
  });
  awaitState([&] { return sleeps == 1; });
  EXPECT_EQ(queue.Wakes(), 0u);
  EXPECT_EQ(batches, 1);

  // One record at a time, each put while the taker sleeps: one wake each.
  for (int n = 3; n < 8; ++n) {
    PutNumbered(queue, n, n + 1);
    awaitState([&] { return sleeps == n - 1; });
  }
  EXPECT_EQ(queue.Wakes(), 5u);

  // The taker holds a batch (as the writer holds one while it commits); what comes meanwhile
  // goes into its next batch without a wake.
  {
    std::lock_guard lock(mutex);
    holdTaker = true;
  }
  PutNumbered(queue, 8, 9);
  awaitState([&] { return batches == 7; });
  PutNumbered(queue, 9, 20);
  {
    std::lock_guard lock(mutex);
    holdTaker = false;
    changed.notify_all();
  }
  awaitState([&] { return batches == 8 && sleeps == 7; });
  EXPECT_EQ(queue.Wakes(), 6u) << "one for record 8, none for the eleven put while it wrote";

  // Idle: asleep, and no wake comes until something is put or the queue stops.
  EXPECT_EQ(queue.Wakes(), 6u);
  queue.Stop();
  ASSERT_EQ(taker.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(queue.Wakes(), 7u) << "the stop";
  ExpectNumbered(taken, 0, 20);
}

// A taker that sleeps as soon as it has nothing, so that every exchange is put as it goes to
// sleep or just after: each is taken before the next is put, none waits for a wake that does
// not come.
TEST(RecordQueue, NoExchangeIsLeftWaitingByATakerGoingToSleep) {
  RecordQueue queue;
  std::atomic<std::int64_t> takenCount{0};
  auto taker = std::async(std::launch::async, [&] {
    std::vector<HistoryRecord> batch;
    while (queue.Take(batch)) {
      takenCount.fetch_add(static_cast<std::int64_t>(batch.size()));
      batch.clear();
    }
  });
  for (std::int64_t n = 0; n < 20'000; ++n) {
    PutNumbered(queue, n, n + 1);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (takenCount.load() != n + 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(takenCount.load(), n + 1) << "exchange " << n << " was left waiting";
  }
  queue.Stop();
  ASSERT_EQ(taker.wait_for(60s), std::future_status::ready);
}

TEST(RecordQueue, AfterStopTheTakerGetsWhatIsLeftThenTheEnd) {
  RecordQueue queue;
  PutNumbered(queue, 0, 5);
  queue.Stop();
  std::vector<HistoryRecord> taken;
  ASSERT_TRUE(queue.Take(taken));
  ExpectNumbered(taken, 0, 5);
  EXPECT_FALSE(queue.Take(taken));
  EXPECT_EQ(taken.size(), 5u);
}

}  // namespace
