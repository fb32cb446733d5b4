// What the main dialog needs around it in a test or a benchmark: a fresh temporary working
// directory, the test host, a runtime on a clock the owner holds, and the settings the dialog
// is made with. No port is real: every COM name of the settings' table points at a device that
// does not exist, unless a test maps one itself, and the host's ports are looked up in an empty
// tree.
#pragma once

#include <functional>

#include "app/MainDlg.h"
#include "app/Settings.h"
#include "platform/process/Clock.h"
#include "platform/window/Runtime.h"
#include "support/ScopedWorkDir.h"
#include "support/TestHost.h"

// Holds an owner's clock, so that it exists before the runtime that uses it.
template <class ClockType>
struct ClockHolder {
  ClockType clock_;
};

class DialogRig {
 public:
  explicit DialogRig(Clock& clock);
  ~DialogRig();
  DialogRig(const DialogRig&) = delete;
  DialogRig& operator=(const DialogRig&) = delete;

  // A fresh table of COM names, each pointing at a device that does not exist.
  std::shared_ptr<SerialPortNames> NamesLeadingNowhere() const;

  // Starts the dialog on `settings_` (start-up runs in full), dispatches what start-up left ready, runs
  // `body` as the operator on the window thread while the dialog is modal, then cancels it.
  void Run(const std::function<void(CMainDlg&)>& body);
  // The same with a dialog the test made.
  void Run(CMainDlg& dlg, const std::function<void(CMainDlg&)>& body);
  // Dispatches whatever is ready, without letting time pass.
  void Settle();

  ScopedWorkDir dir_;
  TestHost host_;
  Runtime runtime_;
  // What the next Run's dialog is made with: no history, no schedule, no reconnecting.
  Settings settings_;
};
