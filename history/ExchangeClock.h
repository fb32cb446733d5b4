// The two times of an exchange: its request's, by the wall clock, and its frame's, from the
// processor's time-stamp counter.
//
// Reading the wall clock costs some 25 ns on a virtual machine (kvm-clock), 4 % of a frame's
// whole intake; the counter costs 10. So the request reads the wall clock and the counter
// together, and the frame's time is the request's plus the ticks counted since, at a rate
// measured over the last second or two against the monotonic clock: it runs as fast as the
// wall clock, NTP's slewing included, but is never stepped (a wall clock set by hand or by NTP
// meanwhile would skew the rate). The frame's time is read from the wall clock, as the
// request's, where the counter is not to be trusted (not an x86-64 processor, a counter whose
// rate changes with the processor's, a kernel that does not keep its own time by it), before
// the rate is known (the first second of requests), when the request's own reading was
// interrupted, or for an answer that comes a second or more after its request.
//
// The window thread's alone: Requested() and Stored() are called on one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

class ExchangeClock {
 public:
  struct Sources {
    std::int64_t (*wallNs)();    // nanoseconds since the Unix epoch
    std::int64_t (*steadyNs)();  // slewed as the wall clock, never stepped: CLOCK_MONOTONIC
    std::uint64_t (*ticks)();    // the counter; nullptr where it is not to be trusted
  };
  // This machine's: the counter only where it is invariant and the kernel's clock runs on it.
  static Sources System();

  // `calibration`: the span over which the rate is measured, again and again from the latest
  // measure on, so that it follows a counter whose rate changed (a virtual machine moved to
  // another host) within twice that.
  explicit ExchangeClock(Sources sources = System(), std::chrono::nanoseconds calibration = std::chrono::seconds(1));

  // The request's time, by the wall clock; the base of the frame's.
  std::int64_t Requested();
  // The frame's time, for the last request.
  std::int64_t Stored() const;

 private:
  struct Sample {
    std::uint64_t ticks;
    std::int64_t steadyNs;
  };
  void Calibrate(const Sample& sample);

  const Sources sources_;
  const std::int64_t calibrationNs_;
  std::optional<Sample> anchor_;  // the start of the span the rate is measured over now
  double nsPerTick_ = 0;          // 0: not measured yet
  std::uint64_t maxTicks_ = 0;    // a second's ticks: a later answer reads the wall clock
  std::optional<std::uint64_t> requestTicks_;
  std::int64_t requestNs_ = 0;
};
