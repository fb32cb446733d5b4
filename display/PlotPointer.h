// The pointer over the plot and the two cursors: the state the main dialog keeps for them.
// The dialog's mouse, key and paint handlers hand over to display/PlotPointer.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/Cursors.h"
#include "display/PlotOverlay.h"
#include "display/Readout.h"
#include "platform/process/Types.h"

class CWnd;

struct PlotPointer {
  std::optional<POINT> pointer;  // where the pointer is, while it is over the plot
  PlotCursors cursors;
  ShownTraces shown;               // what the last paint drew
  std::vector<std::string> lines;  // the readout as shown; none while it is hidden
  int markedLine = -1;             // the listing's line marked for the readout; -1 none, -2 to mark again
  bool painting = false;           // a paint is drawing the views: the overlay waits for its end
  PlotOverlay overlay;
};

// The readout's lines as `window` shows them: empty when it shows none, or when the window
// is not the main dialog.
std::vector<std::string> PlotReadoutOf(const CWnd& window);
