// The main dialog's fan-out of what acquisition does: each handler tells it once, and it tells
// every listener, in the order they were registered.
//
// Window thread only.
#pragma once

#include <functional>
#include <vector>

#include "app/AcquisitionObserver.h"

class AcquisitionEvents {
 public:
  // `listener` hears every event from now on, after those registered before it; it lives as long
  // as these events.
  void Listen(AcquisitionObserver& listener);

  void RequestSent(int sensor, Trigger trigger);
  void FrameStored(const std::uint8_t* bytes, std::size_t length);
  void TimedOut();
  void SweepStarted();
  // `box` (null: none) is shown once the sweep's rows are committed, unless a listener reports
  // the sweep in its place, and never once the window is ending.
  void SweepEnded(const SweepEnd& end, std::function<void()> box);
  void PortGone();
  void PortBack();
  // The window is going; called once, from the dialog's end.
  void Ending();

 private:
  std::vector<AcquisitionObserver*> listeners_;
  bool ending_ = false;
};
