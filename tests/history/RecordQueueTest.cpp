// The hand-over between the thread that records and the history's writer: order through the
// ring and its overflow, the writer's wake, and its end.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "history/RecordQueue.h"

namespace {

using namespace std::chrono_literals;

// A nap and an idle time no test waits out: a record that is taken came through a wake.
constexpr auto kForever = std::chrono::milliseconds(std::chrono::hours(1));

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

TEST(RecordQueue, RecordsComeOutAsTheyWentInThroughTheRingAndItsOverflow) {
  RecordQueue queue(kForever, kForever);
  constexpr auto kSlots = static_cast<std::int64_t>(RecordQueue::kSlots);
  // Nobody takes: the ring fills, the rest waits in the overflow, and once the taker has taken
  // it all the ring is used again.
  PutNumbered(queue, 0, 2 * kSlots + 7, 1000);
  std::vector<HistoryRecord> taken;
  ASSERT_TRUE(queue.Take(taken));
  ExpectNumbered(taken, 0, 2 * kSlots + 7);

  taken.clear();
  PutNumbered(queue, 0, 10);
  ASSERT_TRUE(queue.Take(taken));
  ExpectNumbered(taken, 0, 10);
}

// The taker takes while the putter puts, slower than it at times, so that the ring fills and
// empties again and again: every record once, in order.
TEST(RecordQueue, ATakerBesideThePutterGetsEveryRecordOnceInOrder) {
  RecordQueue queue(1ms, 5ms);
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

// A taker that naps is not woken by an exchange, but by anything else; one that sleeps, by an
// exchange too. Either way it takes everything put before.
TEST(RecordQueue, AnExchangeWakesASleepingTakerAndAnyOtherRecordANappingOne) {
  for (const bool sleeps : {true, false}) {
    SCOPED_TRACE(sleeps ? "asleep" : "napping");
    RecordQueue queue(kForever, sleeps ? 0ms : kForever);
    std::vector<HistoryRecord> taken;
    auto taker = std::async(std::launch::async, [&] { return queue.Take(taken); });
    // Time for the taker to begin its wait, so that the wake is what ends it; the outcome is
    // checked whichever way that race goes.
    std::this_thread::sleep_for(20ms);
    PutNumbered(queue, 1, 2);
    if (!sleeps) queue.Put(SweepEndRecord{1, 2, SweepOutcome::Complete});
    ASSERT_EQ(taker.wait_for(60s), std::future_status::ready) << "the taker was not woken";
    ASSERT_TRUE(taker.get());
    // What came after the wake's own record is taken next.
    if (taken.size() == 1 && !sleeps) {
      ASSERT_TRUE(queue.Take(taken));
    }
    ExpectNumbered(taken, 1, sleeps ? 2 : 3);
    queue.Stop();
  }
}

// A taker that sleeps as soon as it has nothing, so that every exchange is put as it goes to
// sleep or just after: each is taken before the next is put, none waits for a wake that does
// not come.
TEST(RecordQueue, NoExchangeIsLeftWaitingByATakerGoingToSleep) {
  RecordQueue queue(kForever, 0ms);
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
  RecordQueue queue(kForever, kForever);
  PutNumbered(queue, 0, 5);
  queue.Stop();
  std::vector<HistoryRecord> taken;
  ASSERT_TRUE(queue.Take(taken));
  ExpectNumbered(taken, 0, 5);
  EXPECT_FALSE(queue.Take(taken));
  EXPECT_EQ(taken.size(), 5u);
}

}  // namespace
