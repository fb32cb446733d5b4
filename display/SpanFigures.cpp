/*
 * Measures one trace between two cursor positions: the span's extremes, mean and signed-byte
 * square sum. The square sum comes from the same SquareSum walk that the normal view uses.
 */
#include "display/SpanFigures.h"

#include <algorithm>
#include <cassert>

#include "display/SquareSum.h"

SpanFigures MeasureSpan(const std::vector<BYTE>& levels, int a, int b) {
  const int size = static_cast<int>(levels.size());
  assert(a >= 0 && a < size && b >= 0 && b < size && "the cursors lie on the trace");
  const int first = std::min(a, b);
  const int last = std::max(a, b);
  const auto begin = levels.begin() + first;
  const auto end = levels.begin() + last + 1;
  SpanFigures figures;
  figures.samples = last - first + 1;
  // Signed, and taken as B less A whatever their positions: level 200 at A and 225 at B give +25.
  figures.difference = levels[static_cast<std::size_t>(b)] - levels[static_cast<std::size_t>(a)];
  const auto [low, high] = std::minmax_element(begin, end);
  figures.minimum = *low;
  figures.maximum = *high;
  figures.peakToPeak = figures.maximum - figures.minimum;
  long total = 0;
  for (auto it = begin; it != end; ++it) total += *it;
  // The span holds at least one sample, so this never divides by zero.
  figures.mean = static_cast<double>(total) / figures.samples;
  // The sum of the normal view's walk, from the first position to the last one included.
  figures.sumOfSquares = SquareSum(levels.data(), size, first, last + 1);
  return figures;
}
