// What the command line chose for one main dialog, made by the program's entry (or a test)
// and handed to the dialog when it is made: each dialog keeps its own.
#pragma once

#include <memory>

#include "history/HistoryOptions.h"
#include "platform/serial/SerialPortNames.h"
#include "schedule/SweepSchedule.h"
#include "serial/PortOptions.h"

struct Settings {
  HistoryOptions history;
  RepeatPlan repeat;
  PortOptions ports;
  // The COM names the ports are opened by; shared with the host that lists them.
  std::shared_ptr<SerialPortNames> names;
};
