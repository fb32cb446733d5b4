// A port whose device goes away (an adapter pulled out, a line that hangs up), and reopening
// it once the device is back when the operator asked for that.
#include "app/MainDlg.h"
#include "schedule/SweepSchedule.h"
#include "platform/PortOptions.h"
#include "platform/Runtime.h"
#include "platform/SerialPortNames.h"
#include "serial/SerialLink.h"

std::unique_ptr<LostPort> g_pLostPort;

namespace {

constexpr const char* kPortGone = "The serial port has gone, please check the hardware!";

std::string ComName(unsigned index) { return "COM" + std::to_string(index + 1); }

}  // namespace

LRESULT CMainDlg::OnPortGone(WPARAM wParam, LPARAM) {
  if (!g_pRxThread || g_pRxThread->Number() != wParam) return 0;  // a worker retired since
  auto lost = std::make_unique<LostPort>();
  lost->index = g_pRxThread->Index();
  lost->baudRate = g_pRxThread->BaudRate();
  lost->path = g_hComm->Path();
  lost->device = g_hComm->Device();
  // The descriptor goes now: the kernel may give the adapter its old name back only once no
  // one holds the old one.
  ClosePort();
  g_pLostPort = std::move(lost);
  const bool cut = AbandonRequests();

  const std::string which = ComName(g_pLostPort->index) + ", " + g_pLostPort->path;
  if (PortOptions::Reconnect() && AwaitLostPort()) {
    // Quietly, unless a request or a sweep was cut short: every request ends with its frame
    // or with a box.
    if (cut)
      MessageBox(std::string(kPortGone) + "\n" + which + ": unplugged or hung up; waiting for it to come back", nullptr,
                 MB_ICONWARNING);
  } else {
    SetDlgItemText(IDC_COM, "");
    SetDlgItemText(IDC_BAUDRATE, "");
    MessageBox(std::string(kPortGone) + "\n" + which + ": unplugged or hung up; the port is closed", nullptr,
               MB_ICONWARNING);
  }
  return 0;
}

// Waits for the lost port's device without a loop: the kernel tells the watch of every change
// where it may appear, and each change is one attempt to reopen it. False when the kernel gives
// no watch (too many in use): the port then stays closed, as without reconnecting.
bool CMainDlg::AwaitLostPort() {
  LostPort& lost = *g_pLostPort;
  if (lost.watch) return true;
  const int number = static_cast<int>(lost.index) + 1;
  MessageQueue& queue = Runtime::Current().Queue();
  const HWND window = m_hWnd;
  std::atomic<bool>& posted = lost.posted;
  lost.watch = DeviceWatch::Start(SerialPortNames::Instance().WatchedFolders(number, lost.device),
                                  [&queue, &posted, window] {
                                    if (!posted.exchange(true)) queue.Post(MSG{window, WM_PORT_DEVICE_CHANGED, 0, 0});
                                  },
                                  nullptr);
  if (!lost.watch) return false;
  lost.caption = GetWindowText();
  SetWindowText(lost.caption + " - waiting for " + ComName(lost.index) + " (" + lost.path + ")");
  // The settings it will be reopened with, which closing the window also keeps in "config.ini".
  SetDlgItemInt(IDC_COM, lost.index + 1);
  SetDlgItemInt(IDC_BAUDRATE, static_cast<UINT>(lost.baudRate));
  return true;
}

void CMainDlg::StopAwaitingLostPort() {
  if (!g_pLostPort || !g_pLostPort->watch) return;
  g_pLostPort->watch.reset();
  g_pLostPort->posted = false;
  SetWindowText(g_pLostPort->caption);
}

void CMainDlg::ForgetLostPort() {
  StopAwaitingLostPort();
  g_pLostPort.reset();
}

LRESULT CMainDlg::OnPortDeviceChanged(WPARAM, LPARAM) {
  if (!g_pLostPort || !g_pLostPort->watch) return 0;
  g_pLostPort->posted = false;  // a change from now on asks again
  const unsigned index = g_pLostPort->index;
  const int baudRate = g_pLostPort->baudRate;
  std::string reason;
  // Not there yet, or not usable yet (udev gives a new node its group a moment later): the
  // next change tries again.
  if (!TryOpenPort(index, baudRate, &reason)) return 0;
  ForgetLostPort();
  if (m_pSchedule) m_pSchedule->PortBack();
  return 0;
}

// The context menu's "Reconnect automatically" changed.
void CMainDlg::OnSettingChange() {
  if (!g_pLostPort) return;
  if (PortOptions::Reconnect()) {
    AwaitLostPort();
  } else if (g_pLostPort->watch) {
    StopAwaitingLostPort();
    SetDlgItemText(IDC_COM, "");
    SetDlgItemText(IDC_BAUDRATE, "");
  }
}
