// What acquisition does, told by the main dialog's handlers once each: the one door through
// which the history, the schedule and whatever else follows a run hear of it. Every event has
// an empty default, so a listener overrides only what it follows.
//
// Window thread only: every event is told from a handler of the main window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "vocabulary/Words.h"

// A sweep's end as its listeners hear it.
struct SweepEnd {
  SweepOutcome outcome;
  bool portGone = false;  // the port's loss cut it
};

// Reports a sweep's end once its rows are committed: `id` the history's id of the sweep, nullopt
// without a history.
using SweepReport = std::function<void(std::optional<std::int64_t> id)>;

class AcquisitionObserver {
 public:
  // A request for `sensor` (0..29) goes out now, asked for by `trigger`.
  virtual void RequestSent(int /*sensor*/, Trigger /*trigger*/) {}
  // The intake stored `length` bytes as the current sensor's frame.
  virtual void FrameStored(const std::uint8_t* /*bytes*/, std::size_t /*length*/) {}
  // The request's wait ran out.
  virtual void TimedOut() {}
  // The "All sensor" sweep starts; one that still runs is cut by it.
  virtual void SweepStarted() {}
  // The running sweep ended. A listener that reports it in the place of the dialog's box returns
  // its report; null otherwise.
  virtual SweepReport SweepEnded(const SweepEnd& /*end*/) { return nullptr; }
  // The listener that commits the sweep's rows takes `report` (null when nothing is reported),
  // calls it once they are committed and returns true; the others return false.
  virtual bool CommitSweep(SweepOutcome /*outcome*/, SweepReport /*report*/) { return false; }
  // The port went away: told before the end of the sweep it cut.
  virtual void PortGone() {}
  // The lost port is open again.
  virtual void PortBack() {}
  // The window is going: a sweep that still runs is cut, and no box is shown any more.
  virtual void Ending() {}

 protected:
  ~AcquisitionObserver() = default;
};
