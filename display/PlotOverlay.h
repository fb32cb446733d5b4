// What the pointer and the cursors draw over the painted plot: the cursors' vertical lines and
// the readout's box. It is drawn on the window's surface over what the paint left there, and
// keeps the pixels it covers, so that it moves or goes without a repaint of the views: the
// painted picture is never changed by it, only covered for a while.
#pragma once

#include <string>
#include <vector>

#include "platform/drawing/SurfacePatch.h"
#include "platform/process/Types.h"

class CWnd;

struct OverlayPicture {
  struct Cursor {
    int x;  // the column of the cursor's sample
    char label;
    COLORREF colour;
  };
  RECT plot{};  // the cursors run from its top to its last row
  std::vector<Cursor> cursors;
  std::vector<std::string> lines;  // the readout; none: no box
  POINT pointer{};                 // the box stands near it
};

class PlotOverlay {
 public:
  // Puts back what the overlay covers, so the surface holds the painted picture alone.
  void Lift(CWnd& window);
  // Draws `picture` over the surface (lifting what was laid before), keeping what it covers.
  void Lay(CWnd& window, const OverlayPicture& picture);

 private:
  std::vector<SurfacePatch> patches_;  // in the order they were taken
};

// The size of the readout's box for `lines`: the lines in the surface's font, with a margin.
SIZE ReadoutBoxSize(const std::vector<std::string>& lines);
