// The history's clock: nanoseconds since the Unix epoch, UTC (their text: vocabulary/TimeText.h).
#pragma once

#include <cstdint>

// Now, by the wall clock.
std::int64_t WallClockNs();
