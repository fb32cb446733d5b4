// The figures of the samples between the two cursors.
#pragma once

#include <vector>

#include "platform/process/Types.h"

struct SpanFigures {
  int samples = 0;     // from the lower cursor to the higher one, both included
  int difference = 0;  // the level at B less the level at A
  int minimum = 0;     // levels 0..255, as the plot draws them
  int maximum = 0;
  double mean = 0;
  int peakToPeak = 0;
  UINT sumOfSquares = 0;  // the samples as signed bytes, as "Square sum" takes them
};

// `levels` holds the samples of one trace; a and b are positions inside it.
SpanFigures MeasureSpan(const std::vector<BYTE>& levels, int a, int b);
