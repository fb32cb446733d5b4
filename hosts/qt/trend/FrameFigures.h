// The figures of one stored frame that the history view lists and the trend draws.
#pragma once

#include <cstdint>
#include <span>

struct FrameFigures {
  int length = 0;                 // the length byte N (0 for no frame)
  std::int64_t sumOfSquares = 0;  // of the samples read as signed bytes, as the window's sum
  int peak = 0;                   // the largest magnitude of a sample read as a signed byte
  double mean = 0;                // of the samples read as signed bytes; 0 for none
};

// `frame` as the history keeps it: the length byte first, then the samples. The samples are
// those the window plots: at most 254, and no more than the bytes there are.
FrameFigures FiguresOf(std::span<const std::uint8_t> frame);

// The figures the trend can draw, in the order its chooser lists them.
enum class Figure : std::uint8_t { SumOfSquares, Peak, Mean, Length };
constexpr int kFigureCount = 4;
const char* FigureName(Figure figure);
double FigureValue(const FrameFigures& figures, Figure figure);
