// Runs the main dialog on a manual clock, in a fresh temporary working directory.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/DialogRig.h"

// A test of the main dialog: the rig's members (dir_, host_, runtime_) are the test's own.
class DialogTestBase : public ::testing::Test, public DialogRig {
 protected:
  explicit DialogTestBase(Clock& clock) : DialogRig(clock) {}
  // The rig's, not the test's own Run.
  using DialogRig::Run;

  void WriteFile(const std::string& name, const std::string& content);
  std::optional<std::string> ReadFile(const std::string& name);

  // Hands a read to the intake as the receive worker does.
  static void Deliver(CMainDlg& dlg, const std::vector<BYTE>& bytes);
};

// The main dialog on a manual clock: time passes only when the test says so.
class MainDialogTest : protected ClockHolder<ManualClock>, public DialogTestBase {
 protected:
  MainDialogTest() : DialogTestBase(clock_) {}
};

// The main dialog on the real clock, for tests with real threads and devices.
class RealTimeDialogTest : protected ClockHolder<RealClock>, public DialogTestBase {
 protected:
  RealTimeDialogTest() : DialogTestBase(clock_) {}
  // Dispatches, waiting as needed, until `done` holds or `limit` has passed.
  bool PumpUntil(const std::function<bool()>& done, Clock::duration limit = std::chrono::seconds(5)) {
    return runtime_.PumpUntil(done, clock_.Now() + limit);
  }
};
