/*
 * Sets up the rig's runtime and port names, and runs a modal dialog whose host callback settles
 * the runtime before handing the dialog to the test body.
 */
#include "support/DialogRig.h"

#include "platform/serial/SerialPortNames.h"
#include "res/ProgramResourceProvider.h"

DialogRig::DialogRig(Clock& clock) : runtime_(host_, clock, ProgramResources(), "velnor") {
  settings_.names = NamesLeadingNowhere();
}

DialogRig::~DialogRig() = default;

std::shared_ptr<SerialPortNames> DialogRig::NamesLeadingNowhere() const {
  const auto empty = [this](const char* name) { return (dir_.Path() / name).string(); };
  // The roots name folders under the work directory that are never made, and the assignments path
  // is empty.
  auto names = std::make_shared<SerialPortNames>(
      SerialPortNames::Roots{{empty("no-sys"), empty("no-dev"), empty("no-by-id")}, ""});
  for (int n = 1; n <= 8; ++n) names->Assign(n, empty("no-such-device"));
  return names;
}

void DialogRig::Run(const std::function<void(CMainDlg&)>& body) {
  CMainDlg dlg(settings_);
  Run(dlg, body);
}

void DialogRig::Run(CMainDlg& dlg, const std::function<void(CMainDlg&)>& body) {
  host_.body = [&](CDialog&) {
    Settle();
    body(dlg);
  };
  dlg.DoModal();
  host_.body = nullptr;
}

void DialogRig::Settle() {
  // A predicate that never holds and a deadline of now run only the work that is already due.
  runtime_.PumpUntil([] { return false; }, runtime_.GetClock().Now());
}
