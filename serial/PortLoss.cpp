// A port whose device goes away (an adapter pulled out, a line that hangs up), and reopening
// it once the device is back when the operator asked for that. The session decides what each
// change means (serial/PortSession.h); these handlers tell the operator.
#include "app/MainDlg.h"

namespace {

constexpr const char* kPortGone = "The serial port has gone, please check the hardware!";

// The port is back once it is open again, whichever way it came back (the kernel's word, or a
// retry of a busy device).
void TellIfPortBack(const PortSession& session, AcquisitionEvents& events) {
  if (session.State() == PortState::Open) events.PortBack();
}

}  // namespace

LRESULT CMainDlg::OnPortGone(WPARAM wParam, LPARAM) {
  if (!m_portSession.IsCurrentWorker(static_cast<unsigned>(wParam))) return 0;  // a worker retired since
  const std::string which = m_portSession.Which();
  m_portSession.Enter(m_settings.ports.reconnect ? PortState::Waiting : PortState::Gone);
  const bool cut = AbandonRequests();

  if (m_portSession.State() == PortState::Waiting) {
    // Quietly, unless a request or a sweep was cut short: every request ends with its frame
    // or with a box.
    if (cut)
      MessageBox(std::string(kPortGone) + "\n" + which + ": unplugged or hung up; waiting for it to come back", nullptr,
                 MB_ICONWARNING);
  } else if (!m_portSession.WatchProblem().empty()) {
    MessageBox(std::string(kPortGone) + "\n" + which + ": unplugged or hung up; the port is closed\n" +
                   "Cannot wait for it to come back: " + m_portSession.WatchProblem(),
               nullptr, MB_ICONWARNING);
  } else {
    MessageBox(std::string(kPortGone) + "\n" + which + ": unplugged or hung up; the port is closed", nullptr,
               MB_ICONWARNING);
  }
  return 0;
}

LRESULT CMainDlg::OnPortDeviceChanged(WPARAM, LPARAM) {
  m_portSession.DeviceMayBeBack();
  TellIfPortBack(m_portSession, m_events);
  return 0;
}

// The wait before the next try at a device that was there but busy ran out.
void CMainDlg::OnPortRetryTimer() {
  m_portSession.RetryTimerRanOut();
  TellIfPortBack(m_portSession, m_events);
}

// The context menu's "Reconnect automatically" changed: a lost port is waited for, or no longer.
void CMainDlg::OnSettingChange() {
  const PortState state = m_portSession.State();
  if (state == PortState::Gone && m_settings.ports.reconnect)
    m_portSession.Enter(PortState::Waiting);
  else if (state == PortState::Waiting && !m_settings.ports.reconnect)
    m_portSession.Enter(PortState::Gone);
}
