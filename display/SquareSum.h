// The sum of squares the normal view shows in "Square sum", as a function of a buffer, so that
// the cursors' span is measured by the very same walk.
#pragma once

#include "platform/process/Types.h"

// The squares of the samples read as signed bytes (-128..127) at the positions an 8-bit
// counter walks: it starts at `start` modulo 256 and runs while it is below `end` (a signed
// comparison) and inside the `size` bytes of `buffer`. So an End at or below the start gives
// 0, and an End the counter could never reach still ends, at the buffer's last position.
UINT SquareSum(const BYTE* buffer, int size, int start, int end);
