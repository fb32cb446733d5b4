/*
 * Turns what the last paint drew into the readout: SampleNearest maps the pointer's column to a
 * sample, and ReadoutLines writes that sample's levels for every trace. When both cursors are set,
 * ReadoutLines passes the span to AppendSpan, which takes its figures from MeasureSpan. ReadoutBox
 * then places a box of the measured size beside the pointer.
 */
#include "display/Readout.h"

#include <algorithm>
#include <cstdlib>

#include "display/PlotGeometry.h"
#include "display/SpanFigures.h"
#include "platform/process/Format.h"

namespace {

constexpr int kPointerGap = 12;  // pixels between the pointer and the readout's box

const char* NameOf(CursorName name) { return name == CursorName::A ? "A" : "B"; }

// The header keeps the cursors as set, while the count runs from the lower to the higher: A 40 and
// B 10 give "A 40 .. B 10: 31 samples".
void AppendSpan(std::vector<std::string>& lines, const ShownTraces& traces, int a, int b) {
  const int first = std::min(a, b);
  const int last = std::max(a, b);
  const int samples = last - first + 1;
  lines.push_back(Format("A %d .. B %d: %d %s", a, b, samples, samples == 1 ? "sample" : "samples"));
  for (const ShownTrace& trace : traces) {
    const SpanFigures figures = MeasureSpan(trace.levels, a, b);
    const char* name = trace.name.c_str();
    lines.push_back(Format("%s B-A %+d, p-p %d", name, figures.difference, figures.peakToPeak));
    lines.push_back(Format("%s min %d, max %d", name, figures.minimum, figures.maximum));
    lines.push_back(Format("%s mean %.2f", name, figures.mean));
    lines.push_back(Format("%s sum of squares %u", name, figures.sumOfSquares));
  }
}

}  // namespace

int SampleNearest(int x, int originX, float scaleX, int count) {
  int nearest = -1;
  int distance = 0;
  for (int i = 0; i < count; ++i) {
    const int d = std::abs(PositionX(originX, scaleX, i) - x);
    // The strict comparison keeps the first of equal distances: with columns 10 and 14 and x at
    // 12, both lie 2 away, so the lower sample wins.
    if (nearest < 0 || d < distance) {
      nearest = i;
      distance = d;
    }
  }
  return nearest;
}

std::vector<std::string> ReadoutLines(const ShownTraces& traces, int sample, const PlotCursors& cursors) {
  std::vector<std::string> lines;
  // A sample outside the traces gives no lines, which hides the box.
  if (traces.empty() || sample < 0 || sample >= static_cast<int>(traces.front().levels.size())) return lines;
  lines.push_back(Format("Sample %d", sample));
  for (const ShownTrace& trace : traces) {
    const BYTE level = trace.levels[static_cast<std::size_t>(sample)];
    lines.push_back(Format("%s %d 0X%02X", trace.name.c_str(), level, level));
  }
  const auto a = cursors.At(CursorName::A);
  const auto b = cursors.At(CursorName::B);
  if (a && b) {
    AppendSpan(lines, traces, *a, *b);
  } else {
    for (CursorName name : {CursorName::A, CursorName::B})
      if (const auto at = cursors.At(name)) lines.push_back(Format("%s %d", NameOf(name), *at));
  }
  return lines;
}

RECT ReadoutBox(POINT pointer, SIZE size, const RECT& plot) {
  int left = pointer.x + kPointerGap;
  int top = pointer.y + kPointerGap;
  // Flips to the pointer's other side when the box would pass the plot's edge: pointer x 300,
  // width 120 and right edge 400 put left at 168.
  if (left + size.cx > plot.right) left = pointer.x - kPointerGap - size.cx;
  if (top + size.cy > plot.bottom) top = pointer.y - kPointerGap - size.cy;
  left = std::max(left, static_cast<int>(plot.left));
  top = std::max(top, static_cast<int>(plot.top));
  return {left, top, left + size.cx, top + size.cy};
}
