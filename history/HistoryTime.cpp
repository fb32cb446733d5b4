/*
 * Reads the system clock as nanoseconds, for the history's timestamps.
 */
#include "history/HistoryTime.h"

#include <chrono>

std::int64_t WallClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
