// The main dialog, started up in full on a manual clock in a fresh temporary working
// directory, with every COM name pointing at a device that does not exist.
#pragma once

#include <filesystem>

#include "support/DialogRig.h"

class DialogSession : private ClockHolder<ManualClock>, public DialogRig {
 public:
  DialogSession();

  TestHost& Host() { return host_; }
  const std::filesystem::path& Dir() const { return dir_.Path(); }
};

// Hands a read to the intake as the receive worker does, with a request outstanding.
void DeliverFrame(CMainDlg& dlg, const BYTE* bytes, WPARAM count);
