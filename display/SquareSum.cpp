/*
 * Adds the squares of the samples, read as signed bytes, along an 8-bit counter from start.
 */
#include "display/SquareSum.h"

#include <cstdint>

UINT SquareSum(const BYTE* buffer, int size, int start, int end) {
  UINT sum = 0;
  for (auto i = static_cast<std::uint8_t>(start); i < end && i < size; ++i) {
    const int sample = static_cast<std::int8_t>(buffer[i]);
    sum += static_cast<UINT>(sample * sample);
  }
  return sum;
}
