// Opening and closing the serial port, and writing to it: "Set Comm." and the port toggle.
// The port's state itself is the session's (serial/PortSession.h).
#include "app/MainDlg.h"
#include "platform/window/Runtime.h"
#include "serial/ConfigFile.h"
#include "serial/PortDlg.h"
#include "serial/SerialLink.h"

namespace {

constexpr const char* kCannotOpen = "Can't open the serial port, please check the hardware!";

}  // namespace

void CMainDlg::OpenPort(unsigned index, int baudRate) {
  // The port in use is closed and its worker retired, and a port lost earlier is no longer
  // waited for, before anything else: a failed open leaves no port behind.
  m_portSession.Enter(PortState::Opening);
  const std::optional<ComName> com = index <= 7 ? ComName::FromIndex(static_cast<int>(index)) : std::nullopt;
  if (!com) {
    MessageBox("Serial port error!");
    return;
  }
  Runtime::Current().GetClock().Sleep(Clock::duration(100));

  const PortSettings settings{*com, baudRate};
  auto port = m_portSession.OpenDevice(settings);
  if (!port) {
    // The sentence the operator knows, then which device and why in words they can act on.
    MessageBox(std::string(kCannotOpen) + "\n" + port.error().text, nullptr, MB_ICONWARNING);
    m_portSession.Enter(PortState::Closed);
    return;
  }
  m_portSession.Enter(PortState::Open, std::move(*port), settings);
}

void CMainDlg::OnSetComm() {
  CPortDlg dlg;
  if (dlg.DoModal() != IDOK) return;
  if (const std::optional<ComName> com = ComName::Parse(dlg.m_strPort)) m_nPortIndex = com->Index();
  m_nBaudRate = TextToNumber(dlg.m_strBaud);
  OpenPort(static_cast<unsigned>(m_nPortIndex), m_nBaudRate);
}

int SendBytes(SerialPort* port, const BYTE* bytes, int count) {
  if (!port || count < 0) return 0;
  return port->Write(bytes, static_cast<std::size_t>(count)) ? 1 : 0;
}

void CMainDlg::OnPortToggle() {
  if (m_portSession.State() == PortState::Open) {
    m_portSession.Enter(PortState::Closed);
    SetDlgItemText(IDC_PORT_TOGGLE, "打开串口");
  } else {
    SetDlgItemText(IDC_PORT_TOGGLE, "关闭串口");
  }
}
