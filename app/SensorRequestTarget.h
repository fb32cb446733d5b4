// Where a request from outside the window (the broker of the lab) goes: one narrow call, made
// on the window thread.
#pragma once

#include "history/HistoryRecords.h"

class SensorRequestTarget {
 public:
  // Asks for `sensor` (0..29) with `trigger` as a click on its button would, or, for a negative
  // `sensor`, starts the sweep as a click on "All sensor" does (its requests are the sweep's).
  // False, with nothing done, when `port` (1..8) is not the port the window works with or there
  // is no window.
  virtual bool RequestFrom(int port, int sensor, Trigger trigger) = 0;

 protected:
  ~SensorRequestTarget() = default;
};
