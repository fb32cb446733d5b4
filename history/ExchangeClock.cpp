#include "history/ExchangeClock.h"

#include <time.h>

#include <cmath>
#include <fstream>
#include <string>

#include "history/HistoryTime.h"

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace {

// A reading takes some 150 ticks; one that took more than this many (some 2 to 10 us: the
// thread was interrupted between the counter and the clocks) says nothing precise about either.
// Within it, the rate measured over a second is off by 10 ppm at most, 10 us on the longest wait.
constexpr std::uint64_t kLongestReading = 10'000;

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

#if defined(__x86_64__)
std::uint64_t TimeStampCounter() { return __rdtsc(); }

// Invariant: the counter runs at one rate whatever the processor's frequency and sleep states
// (CPUID leaf 0x80000007, EDX bit 8).
bool CounterIsInvariant() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(0x80000007, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & (1u << 8)) != 0;
}

// The kernel checks that the counters of all processors agree before it keeps its time by them;
// a counter it rejected (another clock source) is not used here either.
bool KernelKeepsTimeByCounter() {
  std::ifstream file("/sys/devices/system/clocksource/clocksource0/current_clocksource");
  std::string source;
  return file >> source && (source == "tsc" || source == "kvm-clock");
}

std::uint64_t (*TrustedCounter())() {
  return CounterIsInvariant() && KernelKeepsTimeByCounter() ? &TimeStampCounter : nullptr;
}
#else
std::uint64_t (*TrustedCounter())() { return nullptr; }
#endif

}  // namespace

ExchangeClock::Sources ExchangeClock::System() {
  static const auto counter = TrustedCounter();
  return {&WallClockNs, &MonotonicNs, counter};
}

ExchangeClock::ExchangeClock(Sources sources, std::chrono::nanoseconds calibration)
    : sources_(sources), calibrationNs_(calibration.count()) {}

std::int64_t ExchangeClock::Requested() {
  if (!sources_.ticks) return sources_.wallNs();
  const std::uint64_t before = sources_.ticks();
  const std::int64_t wallNs = sources_.wallNs();
  const std::int64_t steadyNs = sources_.steadyNs();
  const std::uint64_t after = sources_.ticks();
  if (after - before > kLongestReading) {
    requestTicks_.reset();
    return wallNs;
  }
  const std::uint64_t ticks = before + (after - before) / 2;
  Calibrate({ticks, steadyNs});
  requestTicks_ = ticks;
  requestNs_ = wallNs;
  return wallNs;
}

void ExchangeClock::Calibrate(const Sample& sample) {
  if (!anchor_ || sample.ticks <= anchor_->ticks || sample.steadyNs <= anchor_->steadyNs) {
    anchor_ = sample;
    return;
  }
  const std::int64_t span = sample.steadyNs - anchor_->steadyNs;
  if (span < calibrationNs_) return;
  nsPerTick_ = static_cast<double>(span) / static_cast<double>(sample.ticks - anchor_->ticks);
  maxTicks_ = static_cast<std::uint64_t>(1e9 / nsPerTick_);
  anchor_ = sample;
}

std::int64_t ExchangeClock::Stored() const {
  if (!sources_.ticks || !requestTicks_ || nsPerTick_ == 0) return sources_.wallNs();
  // Unsigned: a counter behind the request's (another processor's, a little behind) wraps
  // round to a count far above a second's.
  const std::uint64_t elapsed = sources_.ticks() - *requestTicks_;
  if (elapsed >= maxTicks_) return sources_.wallNs();
  return requestNs_ + std::llround(static_cast<double>(elapsed) * nsPerTick_);
}
