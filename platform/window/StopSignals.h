// SIGINT, SIGTERM and SIGHUP end the program the way its own end does, not by the kernel's
// default: the signals are blocked in every thread and taken by one thread of their own, which
// posts the message the main window asked for (its Cancel command) to the window thread.
#pragma once

#include <memory>

#include "platform/window/Message.h"

class MessageQueue;

// Blocks the three signals in the calling thread, and so in every thread it starts later, and
// starts the thread that takes them. Call in main before any other thread starts. False when
// the signals cannot be watched (they then end the program as by default).
bool WatchStopSignals();

// While it lives, a stop signal posts `msg` to `queue` (a signal that came before it was made
// is posted at once). A program that has not ended 10 s after the first signal (a box is
// waiting for its answer, or no window took the message), or that is given a second one, is
// ended by the signal's default action, as a program without this watch would be. Window
// thread.
class StopSignalTarget {
 public:
  StopSignalTarget(MessageQueue& queue, MSG msg);
  ~StopSignalTarget();
  StopSignalTarget(const StopSignalTarget&) = delete;
  StopSignalTarget& operator=(const StopSignalTarget&) = delete;
};
