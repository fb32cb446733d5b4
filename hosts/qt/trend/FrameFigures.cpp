/*
 * Reduces one stored frame to its length byte and three figures of its samples, read as signed
 * bytes, and maps each Figure to its chooser name and its value.
 */
#include "hosts/qt/trend/FrameFigures.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A row of the window holds positions 1..254, so a frame of 255 shows 254 samples.
constexpr std::size_t kMostSamples = 254;

}  // namespace

FrameFigures FiguresOf(std::span<const std::uint8_t> frame) {
  FrameFigures figures;
  // An empty span yields all zeros, the same figures as a frame whose length byte is 0.
  if (frame.empty()) return figures;
  figures.length = frame[0];
  // Example: a 7-byte frame whose length byte is 10 reads 6 samples, while length still reports
  // 10.
  const std::size_t n = std::min({static_cast<std::size_t>(frame[0]), kMostSamples, frame.size() - 1});
  std::int64_t sum = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    // Casting to int8_t first makes a byte 0xFF count as -1, not 255.
    const int sample = static_cast<std::int8_t>(frame[i]);
    // Even 254 samples of magnitude 128 sum to only 4,161,536, far inside the int64 total.
    figures.sumOfSquares += sample * sample;
    figures.peak = std::max(figures.peak, std::abs(sample));
    sum += sample;
  }
  if (n > 0) figures.mean = static_cast<double>(sum) / static_cast<double>(n);
  return figures;
}

const char* FigureName(Figure figure) {
  switch (figure) {
    case Figure::SumOfSquares:
      return "Sum of squares";
    case Figure::Peak:
      return "Peak";
    case Figure::Mean:
      return "Mean";
    case Figure::Length:
      return "Length";
  }
  // Reached only for a value outside the enum's listed figures.
  return "";
}

double FigureValue(const FrameFigures& figures, Figure figure) {
  switch (figure) {
    case Figure::SumOfSquares:
      return static_cast<double>(figures.sumOfSquares);
    case Figure::Peak:
      return figures.peak;
    case Figure::Mean:
      return figures.mean;
    case Figure::Length:
      return figures.length;
  }
  return 0;
}
