// The main dialog's side of the history and of sweeps on a schedule: opening the history at
// start, the box when it cannot be kept, the port and device a request goes to, and where a
// sweep's end is reported.
#include <algorithm>

#include "app/MainDlg.h"
#include "history/HistoryOptions.h"
#include "history/HistoryRecorder.h"
#include "platform/PortOptions.h"
#include "platform/Runtime.h"
#include "platform/SerialPortNames.h"
#include "platform/StopSignals.h"
#include "schedule/SweepSchedule.h"
#include "serial/SerialLink.h"

void CMainDlg::StartHistory() {
  MessageQueue& queue = Runtime::Current().Queue();
  const HWND window = m_hWnd;
  m_pStopSignals = std::make_unique<StopSignalTarget>(queue, MSG{window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0});
  std::string failure;
  m_pHistory = OpenHistory(
      HistoryOptions::Process(), [&queue, window] { queue.Post(MSG{window, WM_HISTORY_FAILED, 0, 0}); }, &failure);
  if (!failure.empty()) MessageBox(failure, nullptr, MB_ICONWARNING);
}

// The writer gave up (a full disk, a damaged file): said once, and the program goes on without
// the history.
LRESULT CMainDlg::OnHistoryFailed(WPARAM, LPARAM) {
  if (!m_pHistory || !m_pHistory->Failed()) return 0;
  const std::string text = m_pHistory->FailureText();
  m_pHistory.reset();
  MessageBox(text, nullptr, MB_ICONWARNING);
  return 0;
}

// The port the next request goes to, and the device its name stands for: the path given with
// --port, or the identity the names table knows it by. Looked up once per opened port.
PortOfRequest CMainDlg::HistoryPort() {
  if (!g_pRxThread || !g_hComm) return {};
  const auto number = static_cast<std::uint8_t>(g_pRxThread->Index() + 1);
  if (m_historyPort != g_hComm.get()) {
    m_historyPort = g_hComm.get();
    std::string device = g_hComm->Path();
    for (const SerialPortNames::Entry& entry : SerialPortNames::Instance().Mapping()) {
      if (entry.number == number && !entry.fromCommandLine && entry.port) device = entry.port->identity;
    }
    m_historyDevice = std::make_shared<const std::string>(std::move(device));
  }
  return PortOfRequest{number, m_historyDevice};
}

void CMainDlg::RecordSweepStart() {
  if (m_pSchedule && !m_bStartingRepeat) m_pSchedule->SweepTakenOver();
  if (m_pHistory) m_pHistory->SweepStarted(g_pRxThread ? static_cast<std::uint8_t>(g_pRxThread->Index() + 1) : 0);
}

// Commits the sweep's rows and outcome, then says whether its end is to be shown in a box: a
// sweep of the schedule reports it there instead.
bool CMainDlg::ReportSweepEnd(SweepOutcome outcome, bool portGone) {
  std::optional<std::int64_t> id;
  if (m_pHistory) id = m_pHistory->SweepEnded(outcome);
  if (!m_pSchedule || !m_pSchedule->OwnsSweep()) return true;
  // Each frame of the sweep added one block, and each block holds one '['.
  const auto frames = static_cast<int>(std::count(m_strSweepLog.begin(), m_strSweepLog.end(), '['));
  m_pSchedule->SweepEnded(outcome, id, frames, portGone, PortOptions::Reconnect());
  return false;
}

LRESULT CMainDlg::OnRepeatSweeps(WPARAM wParam, LPARAM lParam) {
  m_pSchedule.reset();
  if (wParam == 0) return 0;
  m_pSchedule = std::make_unique<SweepSchedule>(*this, std::chrono::seconds(wParam),
                                                static_cast<unsigned>(lParam & ~kRepeatEndsProgram),
                                                (lParam & kRepeatEndsProgram) != 0, [this] {
                                                  m_bStartingRepeat = true;
                                                  OnAllSensor();
                                                  m_bStartingRepeat = false;
                                                });
  m_pSchedule->Start();
  return 0;
}
