// Requests by button and key, the request time-out (timer 1) and the all-sensor sweep
// (timer 2).
#include <utility>

#include "app/FileMessages.h"
#include "app/MainDlg.h"
#include "platform/files/Files.h"
#include "platform/process/Format.h"
#include "schedule/SweepSchedule.h"
#include "serial/SerialLink.h"

namespace {

constexpr UINT_PTR kTimeoutTimer = 1;
constexpr UINT_PTR kSweepTimer = 2;
constexpr UINT kButtonTick = 30;  // ms per time-out tick after a button or a sweep step
constexpr UINT kKeyTick = 100;    // ms per time-out tick after a key
constexpr int kTimeoutTicks = 10;
constexpr const char* kSweepFileName = "SensorAllData.txt";
constexpr const char* kNoAnswer = "Cann't receive data, please check serial port!";

}  // namespace

void CMainDlg::RequestSensor(int s, UINT tick) {
  PrepareRequest();
  SensorList()->SetCurSel(s);
  m_nCurSensor = static_cast<std::uint8_t>(s);
  UpdateData(TRUE);
  // The answer may come as soon as the byte has left: the gate opens before it goes, and only
  // for input that comes from now on.
  m_bFrameArrived = 0;
  m_requestSentAt = std::chrono::steady_clock::now().time_since_epoch().count();
  m_bAwaitingFrame = 1;
  const BYTE request = static_cast<BYTE>(SensorChar(s));
  m_events.RequestSent(s, std::exchange(m_requestTrigger, Trigger::Button));
  SendBytes(m_portSession.Port(), &request, 1);
  m_nTimeoutTicks = kTimeoutTicks;
  SetTimer(kTimeoutTimer, tick);
  m_nSavedMode = m_nDisplayMode;
}

void CMainDlg::OnSensorButton(UINT id) {
  const int s = SensorOfButton(static_cast<int>(id));
  if (IsSensorNumber(s)) RequestSensor(s, kButtonTick);
}

bool CMainDlg::RequestFrom(int port, int sensor, Trigger trigger) {
  if (m_hWnd == kNoWindow || port != m_nPortIndex + 1) return false;
  if (sensor < 0) {
    OnAllSensor();
    return true;
  }
  m_requestTrigger = trigger;
  OnSensorButton(static_cast<UINT>(SensorButtonId(sensor)));
  return true;
}

BOOL CMainDlg::PreTranslateMessage(MSG* pMsg) {
  // Left and right move a cursor of the plot; no arrow key names a sensor.
  if (MovePlotCursorByKey(pMsg)) return TRUE;
  if (pMsg->message == WM_KEYUP) {
    const CWnd* focus = GetFocus();
    const bool inBounds = focus && (focus == GetDlgItem(IDC_START) || focus == GetDlgItem(IDC_END));
    const int s = SensorOfKey(static_cast<unsigned>(pMsg->wParam));
    if (!inBounds && IsSensorNumber(s)) {
      m_requestTrigger = Trigger::Key;
      RequestSensor(s, kKeyTick);
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CMainDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kPortRetryTimer) {
    OnPortRetryTimer();
    return;
  }
  if (nIDEvent == kTimeoutTimer) {
    if (m_nTimeoutTicks > 0) {
      --m_nTimeoutTicks;
      if (m_bFrameArrived != 0) {
        m_bFrameArrived = 0;
        KillTimer(kTimeoutTimer);
        if (m_bSweepMode == 1) {
          ++m_nSweepIndex;
          SetTimer(kSweepTimer, 10);
        }
      }
      return;
    }
    KillTimer(kTimeoutTimer);
    m_events.TimedOut();
    if (m_bSweepMode == 1) {
      m_bSweepMode = 0;
      if (m_nSweepIndex == 0) {
        m_events.SweepEnded({SweepOutcome::NoAnswer}, [this] { MessageBox(kNoAnswer); });
      } else {
        // The sweep ends on the last sensor that answered. The silent sensor's request is
        // given up, so a late answer is not stored as the frame of that other sensor; and a
        // current sensor of 0 (asked for by hand during the sweep) stays 0.
        m_bAwaitingFrame = 0;
        if (m_nCurSensor > 0) --m_nCurSensor;
        SensorList()->SetCurSel(m_nCurSensor);
        FinishSweep();
      }
    } else {
      MessageBox(kNoAnswer);
    }
  } else if (nIDEvent == kSweepTimer) {
    KillTimer(kSweepTimer);
    if (IsSensorNumber(m_nSweepIndex)) {
      m_requestTrigger = Trigger::Sweep;
      RequestSensor(m_nSweepIndex, kButtonTick);
    } else if (m_bSweepMode == 1) {
      m_bSweepMode = 0;
      FinishSweep();
    }
  } else if (nIDEvent == kRepeatTimer) {
    m_schedule.OnTimer();
  }
}

void CMainDlg::FinishSweep() {
  MakeUpper(m_strSweepLog);
  if (const auto written = WriteWholeFile(kSweepFileName, m_strSweepLog); !written) {
    m_events.SweepEnded({SweepOutcome::WriteFailed},
                        [this, text = CannotWriteText(kSweepFileName, written.error().text)] {
                          MessageBox(text, nullptr, MB_ICONWARNING);
                        });
    return;
  }
  m_events.SweepEnded({SweepOutcome::Complete}, [this] { MessageBox("Receive data complete!"); });
}

// The port has gone: a request that waits can no longer be answered, and a sweep ends where
// it is, neither reported complete nor written to "SensorAllData.txt" (the frames it stored
// stay in the store). True when a request or a sweep was cut short.
bool CMainDlg::AbandonRequests() {
  const bool waiting = KillTimer(kTimeoutTimer) && m_bAwaitingFrame == 1;
  const bool sweeping = m_bSweepMode == 1;
  KillTimer(kSweepTimer);
  m_bSweepMode = 0;
  m_bAwaitingFrame = 0;
  m_bFrameArrived = 0;
  m_events.PortGone();
  if (sweeping) m_events.SweepEnded({SweepOutcome::Cut, true}, nullptr);
  return waiting || sweeping;
}

// The sweep that ran is recorded as cut before its frames are forgotten.
void CMainDlg::OnAllSensor() {
  m_events.SweepStarted();
  SetTimer(kSweepTimer, 30);
  m_nSweepIndex = 0;
  m_strSweepLog.clear();
  m_bSweepMode = 1;
}
