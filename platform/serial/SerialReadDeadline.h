// When a serial read that has begun stops gathering, as a function of the times alone, so the
// reply timing can be checked exactly without a port or a clock.
//
// A reply ends kSerialReadGap after its latest byte; a device that never pauses is cut off
// kSerialReadLongest after the first byte.
#pragma once

#include <algorithm>
#include <chrono>

inline constexpr std::chrono::milliseconds kSerialReadGap{50};
inline constexpr std::chrono::milliseconds kSerialReadLongest{25'600};

// The moment a read whose first byte came at `first` and latest at `last` is over.
constexpr std::chrono::steady_clock::time_point ReadDeadline(std::chrono::steady_clock::time_point first,
                                                             std::chrono::steady_clock::time_point last) {
  return std::min(last + kSerialReadGap, first + kSerialReadLongest);
}

// Whether `now` has reached the deadline: a read that wakes exactly at it ends.
constexpr bool ReadDeadlinePassed(std::chrono::steady_clock::time_point deadline,
                                  std::chrono::steady_clock::time_point now) {
  return now >= deadline;
}
