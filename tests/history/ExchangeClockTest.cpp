// The frame's time from the counter: the rate measured against the steady clock, the request's
// wall clock as the base, and every case that reads the wall clock instead.
#include <chrono>
#include <cstdint>
#include <thread>

#include <gtest/gtest.h>

#include "history/ExchangeClock.h"
#include "history/HistoryTime.h"

namespace {

using namespace std::chrono_literals;

// A machine on a manual clock: the counter runs at 3 ticks a nanosecond (3 GHz) unless a test
// changes it; the wall clock runs with the steady one unless a test steps it.
struct FakeMachine {
  static inline std::int64_t steadyNs = 0;
  static inline std::int64_t wallOffsetNs = 0;
  static inline std::uint64_t ticks = 0;
  static inline std::uint64_t ticksPerNs = 3;
  static inline std::uint64_t ticksDuringReading = 0;  // an interruption between two readings
  static inline int wallReadings = 0;

  static void Reset() {
    steadyNs = 1'000'000'000;
    wallOffsetNs = 1'797'084'180'000'000'000;
    ticks = 5'000'000;
    ticksPerNs = 3;
    ticksDuringReading = 0;
    wallReadings = 0;
  }
  static void Advance(std::chrono::nanoseconds by) {
    steadyNs += by.count();
    ticks += static_cast<std::uint64_t>(by.count()) * ticksPerNs;
  }
  static std::int64_t WallNs() {
    ++wallReadings;
    ticks += ticksDuringReading;
    return steadyNs + wallOffsetNs;
  }
  static std::int64_t SteadyNs() { return steadyNs; }
  static std::uint64_t Ticks() { return ticks; }
  static ExchangeClock::Sources Sources() { return {&WallNs, &SteadyNs, &Ticks}; }
};

class ExchangeClockTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeMachine::Reset(); }

  // Requests 70 ms apart for `span`: the rate is measured after a second of them.
  static void RequestFor(ExchangeClock& clock, std::chrono::nanoseconds span) {
    for (std::chrono::nanoseconds done{0}; done < span; done += 70ms) {
      clock.Requested();
      FakeMachine::Advance(70ms);
    }
  }
  // A request and its frame `after` it: the frame's time less the request's.
  static std::int64_t Wait(ExchangeClock& clock, std::chrono::nanoseconds after, int* wallReadings = nullptr) {
    const std::int64_t requested = clock.Requested();
    FakeMachine::Advance(after);
    const int before = FakeMachine::wallReadings;
    const std::int64_t stored = clock.Stored();
    if (wallReadings) *wallReadings = FakeMachine::wallReadings - before;
    return stored - requested;
  }
};

TEST_F(ExchangeClockTest, TheFrameIsTimedByTheCounterOnceTheRateIsKnown) {
  ExchangeClock clock(FakeMachine::Sources());
  int wallReadings = 0;
  // The first second: the rate is not known, the wall clock is read.
  EXPECT_EQ(Wait(clock, 40ms, &wallReadings), 40'000'000);
  EXPECT_EQ(wallReadings, 1);
  RequestFor(clock, 1100ms);
  // Then the counter alone: to the nanosecond, from a short wait to one just under a second.
  for (const auto after : {0ns, 1ns, std::chrono::nanoseconds(40ms), std::chrono::nanoseconds(999ms)}) {
    EXPECT_EQ(Wait(clock, after, &wallReadings), after.count());
    EXPECT_EQ(wallReadings, 0) << after.count();
  }
}

TEST_F(ExchangeClockTest, AWallClockSetMeanwhileMovesNeitherTheRateNorTheFrameFromItsRequest) {
  ExchangeClock clock(FakeMachine::Sources());
  clock.Requested();
  FakeMachine::Advance(500ms);
  FakeMachine::wallOffsetNs += 3'600'000'000'000;  // an hour on, by hand, while the rate is measured
  RequestFor(clock, 1100ms);
  EXPECT_EQ(Wait(clock, 70ms), 70'000'000);

  // Stepped back between a request and its frame: the frame still comes after its request.
  const std::int64_t requested = clock.Requested();
  FakeMachine::Advance(10ms);
  FakeMachine::wallOffsetNs -= 2'000'000'000;
  EXPECT_EQ(clock.Stored() - requested, 10'000'000);
}

// Each case where the counter says nothing precise: the frame's time is the wall clock's.
TEST_F(ExchangeClockTest, TheWallClockIsReadWhereTheCounterCannotBeTrusted) {
  struct Case {
    const char* what;
    void (*before)(ExchangeClock::Sources&);  // before the clock is made
    void (*request)(ExchangeClock&);          // a request and what happens up to its frame
  };
  const Case cases[] = {
      {"no counter to trust", [](ExchangeClock::Sources& s) { s.ticks = nullptr; },
       [](ExchangeClock& clock) {
         clock.Requested();
         FakeMachine::Advance(40ms);
       }},
      {"an answer a second after its request", [](ExchangeClock::Sources&) {},
       [](ExchangeClock& clock) {
         clock.Requested();
         FakeMachine::Advance(1s);
       }},
      {"a counter behind the request's", [](ExchangeClock::Sources&) {},
       [](ExchangeClock& clock) {
         clock.Requested();
         FakeMachine::steadyNs += 40'000'000;
         FakeMachine::ticks -= 1000;
       }},
      {"the request's reading interrupted", [](ExchangeClock::Sources&) {},
       [](ExchangeClock& clock) {
         FakeMachine::ticksDuringReading = 3 * 5'000;  // 5 us between the counter's readings
         clock.Requested();
         FakeMachine::ticksDuringReading = 0;
         FakeMachine::Advance(40ms);
       }},
  };
  for (const Case& c : cases) {
    FakeMachine::Reset();
    auto sources = FakeMachine::Sources();
    c.before(sources);
    ExchangeClock clock(sources);
    RequestFor(clock, 1100ms);
    c.request(clock);
    const int before = FakeMachine::wallReadings;
    EXPECT_EQ(clock.Stored(), FakeMachine::WallNs()) << c.what;
    EXPECT_EQ(FakeMachine::wallReadings - before, 2) << c.what;  // Stored's and the check's
  }
}

TEST_F(ExchangeClockTest, TheRateFollowsACounterThatChangedItsPaceWithinTwoSeconds) {
  ExchangeClock clock(FakeMachine::Sources());
  RequestFor(clock, 5s);
  FakeMachine::ticksPerNs = 2;  // moved to a host whose counter runs at 2 GHz
  RequestFor(clock, 2100ms);
  EXPECT_EQ(Wait(clock, 70ms), 70'000'000);
}

// The machine's own counter and clocks: a frame timed from the counter agrees with the wall
// clock read beside it, within a margin far above the counter's error.
TEST(ExchangeClockOnThisMachine, AgreesWithTheWallClock) {
  ExchangeClock clock(ExchangeClock::System(), 20ms);
  const auto until = std::chrono::steady_clock::now() + 60ms;
  while (std::chrono::steady_clock::now() < until) {
    clock.Requested();
    std::this_thread::sleep_for(5ms);
  }
  const std::int64_t requested = clock.Requested();
  std::this_thread::sleep_for(10ms);
  const std::int64_t before = WallClockNs();
  const std::int64_t stored = clock.Stored();
  const std::int64_t after = WallClockNs();
  EXPECT_GE(stored, requested);
  EXPECT_GE(stored, before - 1'000'000);
  EXPECT_LE(stored, after + 1'000'000);
}

}  // namespace
