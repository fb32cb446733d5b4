// The level the average view draws at a position.
#pragma once

#include <cstdint>

#include "platform/process/Types.h"

// The position's running sum (signed samples) over the sensor's unsigned frame count, truncated
// toward zero; its low 8 bits are the level. `count` is never 0 here: a sensor without frames
// has no average view.
constexpr BYTE AverageLevel(std::int32_t sum, int count) { return static_cast<BYTE>(sum / count); }
