// When a serial read stops gathering, checked on exact times: no port, no clock, no waiting.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/serial/SerialReadDeadline.h"

using namespace std::chrono_literals;
using TimePoint = std::chrono::steady_clock::time_point;
using Nanoseconds = std::chrono::nanoseconds;

namespace {

// Two origins, so that nothing counts on the steady clock starting at zero.
const TimePoint kOrigins[] = {TimePoint{}, TimePoint{} + 987'654'321ns + 3h};

struct DeadlineCase {
  const char* name;
  Nanoseconds first;
  Nanoseconds last;
  Nanoseconds deadline;
};

// clang-format off
const DeadlineCase kDeadlines[] = {
    // name                                first    last                  deadline
    {"OneByteWaitsTheGap",                 0ms,     0ms,                  50ms},
    {"ALaterByteMovesTheDeadline",         0ms,     49ms,                 99ms},
    {"TheGapCountsFromTheLatestByte",      0ms,     1'000ms,              1'050ms},
    {"TheGapJustBeforeTheBound",           0ms,     25'550ms - 1ns,       25'600ms - 1ns},
    {"TheGapAndTheBoundMeet",              0ms,     25'550ms,             25'600ms},
    {"TheBoundJustAfterTheyMeet",          0ms,     25'550ms + 1ns,       25'600ms},
    {"TheBoundWinsNearItsEnd",             0ms,     25'599ms,             25'600ms},
    {"AByteAfterTheBoundDoesNotMoveIt",    0ms,     30'000ms,             25'600ms},
    {"TheGapFromALateFirstByte",           1'000ms, 1'000ms,              1'050ms},
    {"TheBoundCountsFromTheFirstByte",     1'000ms, 26'560ms,             26'600ms},
};
// clang-format on

class ReadDeadlineTest : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(ReadDeadlineTest, IsTheEarlierOfTheGapAndTheBound) {
  const DeadlineCase& c = GetParam();
  for (const TimePoint origin : kOrigins) {
    EXPECT_EQ(ReadDeadline(origin + c.first, origin + c.last), origin + c.deadline);
  }
}

INSTANTIATE_TEST_SUITE_P(Serial, ReadDeadlineTest, ::testing::ValuesIn(kDeadlines),
                         [](const ::testing::TestParamInfo<DeadlineCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(ReadDeadline, IsKnownAtCompileTime) {
  static_assert(ReadDeadline(TimePoint{}, TimePoint{}) == TimePoint{} + 50ms);
  static_assert(ReadDeadlinePassed(TimePoint{} + 50ms, TimePoint{} + 50ms));
}

TEST(ReadDeadline, PassesExactlyWhenItComes) {
  const struct {
    Nanoseconds now;
    bool passed;
  } cases[] = {{0ms, false}, {50ms - 1ns, false}, {50ms, true}, {50ms + 1ns, true}, {1h, true}};
  for (const TimePoint origin : kOrigins) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.now.count()) + " ns");
      EXPECT_EQ(ReadDeadlinePassed(origin + 50ms, origin + c.now), c.passed);
    }
  }
}

// A device that sends a byte every 49 ms never lets the gap pass: each byte moves the deadline
// on by 49 ms, until the bound 25.6 s after the first byte ends the read exactly there.
TEST(ReadDeadline, BytesEvery49msGoOnUntilTheBound) {
  for (const TimePoint origin : kOrigins) {
    TimePoint deadline = ReadDeadline(origin, origin);
    TimePoint at = origin;
    std::vector<Nanoseconds> extended;
    for (;;) {
      const TimePoint next = at + 49ms;
      if (ReadDeadlinePassed(deadline, next)) break;
      const TimePoint moved = ReadDeadline(origin, next);
      ASSERT_GE(moved, deadline);
      if (moved > deadline) extended.push_back(moved - deadline);
      deadline = moved;
      at = next;
    }
    // Bytes at 0, 49, ..., 25 578 ms: the one at 25 578 ms is the first the bound caps.
    EXPECT_EQ(at - origin, 522 * 49ms);
    EXPECT_EQ(deadline - origin, 25'600ms);
    ASSERT_EQ(extended.size(), 522u);
    EXPECT_EQ(extended.front(), 49ms);
    EXPECT_EQ(extended[520], 49ms);    // 25 529 ms: the gap still decides, to 25 579 ms
    EXPECT_EQ(extended.back(), 21ms);  // 25 578 ms: capped at 25 600 ms
  }
}

// A byte 50 ms after the latest one comes too late: the read has ended at that moment.
TEST(ReadDeadline, AByteAfterAFullGapIsTooLate) {
  for (const TimePoint origin : kOrigins) {
    const TimePoint deadline = ReadDeadline(origin, origin + 10ms);
    EXPECT_FALSE(ReadDeadlinePassed(deadline, origin + 60ms - 1ns));
    EXPECT_TRUE(ReadDeadlinePassed(deadline, origin + 60ms));
  }
}

}  // namespace
