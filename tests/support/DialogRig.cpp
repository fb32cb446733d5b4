#include "support/DialogRig.h"

#include "platform/serial/SerialPortNames.h"
#include "res/ProgramResourceProvider.h"
#include "serial/PortOptions.h"

DialogRig::DialogRig(Clock& clock) : runtime_(host_, clock, ProgramResources(), "velnor") {
  const auto empty = [this](const char* name) { return (dir_.Path() / name).string(); };
  SerialPortNames::Instance().SetRoots({empty("no-sys"), empty("no-dev"), empty("no-by-id"), ""});
  for (int n = 1; n <= 8; ++n) SerialPortNames::Instance().Assign(n, empty("no-such-device"));
  PortOptions::SetReconnect(false);
}

DialogRig::~DialogRig() { PortOptions::SetReconnect(false); }

void DialogRig::Run(const std::function<void(CMainDlg&)>& body) {
  CMainDlg dlg;
  host_.body = [&](CDialog&) {
    Settle();
    body(dlg);
  };
  dlg.DoModal();
  host_.body = nullptr;
}

void DialogRig::Settle() {
  runtime_.PumpUntil([] { return false; }, runtime_.GetClock().Now());
}
