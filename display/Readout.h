// The readout under the pointer: which sample the pointer is over, the lines that say its
// values (and the figures of the span between the cursors), and where the readout stands.
#pragma once

#include <string>
#include <vector>

#include "display/Cursors.h"
#include "platform/process/Types.h"

// One trace as the last paint drew it: its name in the readout and its levels.
struct ShownTrace {
  std::string name;
  std::vector<BYTE> levels;
};

// The traces the last paint drew, all of one length: the latest frame (normal view), the
// latest and the previous frame (compare view) or the average (average view); none when the
// view drew no trace.
using ShownTraces = std::vector<ShownTrace>;

// The sample whose column lies nearest to client column x, among `count` samples at
// PositionX(originX, scaleX, i); the lower one on a tie, -1 when count is 0.
int SampleNearest(int x, int originX, float scaleX, int count);

// The readout's lines for the sample `sample`:
//   "Sample 12"
//   one line per trace: "Latest 200 0XC8" (the level in decimal and as the listing writes it)
// then, with one cursor set, "A 10" (or "B 40"); with both, "A 10 .. B 40: 31 samples" and
// per trace "Latest B-A +25, p-p 197", "Latest min 3, max 200", "Latest mean 101.52" and
// "Latest sum of squares 16641". No lines when no trace is shown.
std::vector<std::string> ReadoutLines(const ShownTraces& traces, int sample, const PlotCursors& cursors);

// The readout's box, `size` pixels, near the pointer: below and to the right of it, or to its
// left or above it where the plot ends, and never outside the plot's left or top edge.
RECT ReadoutBox(POINT pointer, SIZE size, const RECT& plot);
