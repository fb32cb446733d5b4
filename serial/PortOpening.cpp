// Opening and closing the serial port, and writing to it: the port and its worker, "Set Comm."
// and the port toggle.
#include "app/MainDlg.h"
#include "platform/Runtime.h"
#include "platform/SerialPortNames.h"
#include "serial/ConfigFile.h"
#include "serial/PortDlg.h"
#include "serial/SerialLink.h"

std::shared_ptr<SerialPort> g_hComm;
std::unique_ptr<ReceiveWorker> g_pRxThread;

namespace {

constexpr const char* kCannotOpen = "Can't open the serial port, please check the hardware!";

}  // namespace

// The port in use is closed and its worker retired before another is opened. After that no
// worker is left, so a failed open leaves no worker behind that still counts as a port.
void ClosePort() {
  g_pRxThread.reset();
  g_hComm.reset();
}

void CMainDlg::OpenPort(unsigned index, int baudRate) {
  if (g_pRxThread) ClosePort();
  ForgetLostPort();  // a port chosen now replaces one lost earlier
  if (index > 7) {
    MessageBox("Serial port error!");
    return;
  }
  Runtime::Current().GetClock().Sleep(Clock::duration(100));

  std::string reason;
  if (!TryOpenPort(index, baudRate, &reason)) {
    // The sentence the operator knows, then which device and why in words they can act on.
    MessageBox(std::string(kCannotOpen) + "\n" + reason, nullptr, MB_ICONWARNING);
    SetDlgItemText(IDC_COM, "");
    SetDlgItemText(IDC_BAUDRATE, "");
  }
}

bool CMainDlg::TryOpenPort(unsigned index, int baudRate, std::string* reason) {
  const int number = static_cast<int>(index) + 1;
  const auto path = SerialPortNames::Instance().PathOf(number);
  if (!path) {
    *reason = "COM" + std::to_string(number) + ": no such device: is the adapter plugged in?";
    return false;
  }
  std::shared_ptr<SerialPort> port = SerialPort::Open(*path, baudRate, reason);
  if (!port) return false;
  SetDlgItemInt(IDC_COM, index + 1);
  SetDlgItemInt(IDC_BAUDRATE, static_cast<UINT>(baudRate));
  g_hComm = port;
  g_pRxThread = std::make_unique<ReceiveWorker>(Runtime::Current().Queue(), m_hWnd,
                                                FrameFlags{m_bAwaitingFrame, m_bFrameArrived}, std::move(port),
                                                index, baudRate);
  return true;
}

void CMainDlg::OnSetComm() {
  CPortDlg dlg;
  if (dlg.DoModal() != IDOK) return;
  for (int i = 0; i < 8; ++i) {
    if (dlg.m_strPort == "COM" + std::to_string(i + 1)) {
      m_nPortIndex = i;
      break;
    }
  }
  m_nBaudRate = TextToNumber(dlg.m_strBaud);
  OpenPort(static_cast<unsigned>(m_nPortIndex), m_nBaudRate);
}

int SendBytes(const std::shared_ptr<SerialPort>& port, const BYTE* bytes, int count) {
  if (!port || count < 0) return 0;
  return port->Write(bytes, static_cast<std::size_t>(count)) ? 1 : 0;
}

void CMainDlg::OnPortToggle() {
  if (g_pRxThread) {
    ClosePort();
    SetDlgItemText(IDC_COM, "");
    SetDlgItemText(IDC_BAUDRATE, "");
    SetDlgItemText(IDC_PORT_TOGGLE, "打开串口");
  } else {
    SetDlgItemText(IDC_PORT_TOGGLE, "关闭串口");
  }
}

// The worker reads this dialog's flags and the watch posts to its window, so neither may
// outlive the dialog.
void CMainDlg::ClosePortAtEnd() {
  ClosePort();
  g_pLostPort.reset();
}
