// The main dialog's side of the history and of sweeps on a schedule: opening the history at
// start, the box when it cannot be kept, the port and device a request goes to, and where a
// sweep's end is reported.
#include <algorithm>
#include <iostream>

#include "app/MainDlg.h"
#include "history/HistoryOptions.h"
#include "history/HistoryRecorder.h"
#include "platform/serial/SerialPortNames.h"
#include "platform/window/Runtime.h"
#include "platform/window/StopSignals.h"
#include "schedule/SweepSchedule.h"
#include "serial/PortSession.h"

void CMainDlg::StartHistory() {
  MessageQueue& queue = Runtime::Current().Queue();
  const HWND window = m_hWnd;
  m_pStopSignals =
      std::make_unique<StopSignalTarget>(queue, MSG{window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0});
  std::string failure;
  m_pHistory = OpenHistory(
      m_settings.history,
      [&queue, window] {
        queue.Post(MSG{window, WM_HISTORY_FAILED, 0, 0});
      },
      [&queue, window] {
        queue.Post(MSG{window, WM_HISTORY_COMMITTED, 0, 0});
      },
      queue.GetClock(), &failure);
  if (!failure.empty()) MessageBox(failure, nullptr, MB_ICONWARNING);
}

// The writer gave up (a full disk, a damaged file): said once, and the program goes on without
// the history.
LRESULT CMainDlg::OnHistoryFailed(WPARAM, LPARAM) {
  if (!m_pHistory || !m_pHistory->Failed()) return 0;
  const std::string text = m_pHistory->FailureText();
  EndHistory();
  MessageBox(text, nullptr, MB_ICONWARNING);
  return 0;
}

LRESULT CMainDlg::OnHistoryCommitted(WPARAM, LPARAM) {
  if (m_pHistory) m_pHistory->OnCommitted();
  return 0;
}

// What is queued is committed, within the recorder's bound; what was not is said on standard
// error, in one line.
void CMainDlg::EndHistory() {
  if (!m_pHistory) return;
  const HistoryLoss loss = m_pHistory->End();
  m_pHistory.reset();
  if (loss.exchanges != 0) std::cerr << HistoryLossLine(loss) << std::endl;
}

// The port the next request goes to, and the device its name stands for: the path given with
// --port, or the identity the names table knows it by. Looked up once per opened port.
PortOfRequest CMainDlg::HistoryPort() {
  SerialPort* port = m_portSession.Port();
  if (!port) return {};
  const ComName name = m_portSession.Settings()->com;
  const auto number = static_cast<std::uint8_t>(name.Number());
  if (m_historyPort != port) {
    m_historyPort = port;
    std::string device = port->Path();
    for (const SerialPortNames::Entry& entry : m_settings.names->Mapping().entries) {
      if (entry.name == name && !entry.fromCommandLine && entry.port) device = entry.port->identity;
    }
    m_historyDevice = std::make_shared<const std::string>(std::move(device));
  }
  return PortOfRequest{number, m_historyDevice};
}

// A sweep starts. One of the schedule's that still runs is cut by it, and reports so.
void CMainDlg::RecordSweepStart() {
  if (m_pSchedule && m_pSchedule->OwnsSweep() && !m_bStartingRepeat) ReportSweepEnd(SweepOutcome::Cut, nullptr);
  if (m_pHistory) {
    const bool open = m_portSession.Port() != nullptr;
    m_pHistory->SweepStarted(open ? static_cast<std::uint8_t>(m_portSession.Settings()->com.Number()) : 0);
  }
}

void CMainDlg::ReportSweepEnd(SweepOutcome outcome, std::function<void()> box, bool portGone) {
  SweepSchedule* schedule = m_pSchedule && m_pSchedule->OwnsSweep() ? m_pSchedule.get() : nullptr;
  if (schedule) schedule->SweepOver();
  const int frames = SweepFramesSoFar();
  auto report = [this, schedule, outcome, frames, portGone, box = std::move(box)](std::optional<std::int64_t> id) {
    if (!schedule) {
      if (box && !m_bEnding) box();
      return;
    }
    // A schedule stopped, or replaced, meanwhile no longer reports.
    if (m_pSchedule.get() != schedule) return;
    if (m_bEnding)
      schedule->ProgramEnded(outcome, id, frames);
    else
      schedule->SweepEnded(outcome, id, frames, portGone, m_settings.ports.reconnect);
  };
  if (m_pHistory)
    m_pHistory->SweepEnded(outcome, std::move(report));
  else
    report(std::nullopt);
}

// Each frame of the sweep added one block, and each block holds one '['.
int CMainDlg::SweepFramesSoFar() const {
  return static_cast<int>(std::count(m_strSweepLog.begin(), m_strSweepLog.end(), '['));
}

// The program ends (its window is gone): a sweep of the schedule that still runs is cut, and
// says so as every sweep of the schedule does, once the history has committed what it can.
// Any other running sweep is cut by the recorder's own end.
void CMainDlg::EndSchedule() {
  m_bEnding = true;
  if (m_pSchedule && m_pSchedule->OwnsSweep()) ReportSweepEnd(SweepOutcome::Cut, nullptr);
  EndHistory();
}

LRESULT CMainDlg::OnRepeatSweeps(WPARAM wParam, LPARAM lParam) {
  if (m_pSchedule) m_pSchedule->Cancel();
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
