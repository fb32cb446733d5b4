/*
 * File helpers read and write by name in the rig's temporary directory; Deliver feeds received
 * bytes to the dialog through its message, as the receive worker does.
 */
#include "support/MainDialogFixture.h"

#include <fstream>
#include <sstream>

void DialogTestBase::WriteFile(const std::string& name, const std::string& content) {
  std::ofstream(dir_.Path() / name, std::ios::binary) << content;
}

std::optional<std::string> DialogTestBase::ReadFile(const std::string& name) {
  std::ifstream in(dir_.Path() / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Raises the arrival flag before sending the count in wParam and a pointer into `bytes` in lParam,
// so `bytes` must stay alive through the call.
void DialogTestBase::Deliver(CMainDlg& dlg, const std::vector<BYTE>& bytes) {
  dlg.m_bFrameArrived = 1;
  dlg.SendMessage(WM_FRAME_RECEIVED, bytes.size(), reinterpret_cast<LPARAM>(bytes.data()));
}
