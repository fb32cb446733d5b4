// Which handler of the main dialog takes which message.
#include "app/MainDlg.h"
#include "schedule/SweepSchedule.h"

// Returns one table that is built on the first call and reused by every later call; each entry
// ties a message, and for commands a control id and notification code, to the CMainDlg handler
// that takes it.
const MessageMap<CMainDlg>& CMainDlg::GetMessageMap() {
  // The sensor buttons need two CommandRange entries because their ids come in two runs,
  // 1010..1034 for sensors 0..24 and 1044..1048 for the rest. The count labels 1038..1043 sit
  // between the runs, so one wide range would also send their ids to OnSensorButton.
  static const MessageMap<CMainDlg> map = {
      msgmap::SysCommand(&CMainDlg::OnSysCommand),
      msgmap::Notice(WM_PAINT, &CMainDlg::OnPaint),
      msgmap::QueryDragIcon(&CMainDlg::OnQueryDragIcon),
      msgmap::Notice(WM_CLOSE, &CMainDlg::OnClose),
      msgmap::Message(WM_FRAME_RECEIVED, &CMainDlg::OnFrameReceived),
      msgmap::BnClicked(IDC_SET_COMM, &CMainDlg::OnSetComm),
      msgmap::CommandRange(SensorButtonId(0), SensorButtonId(kFirstButtonRun - 1), BN_CLICKED,
                           &CMainDlg::OnSensorButton),
      msgmap::CommandRange(SensorButtonId(kFirstButtonRun), SensorButtonId(kSensorCount - 1), BN_CLICKED,
                           &CMainDlg::OnSensorButton),
      msgmap::Timer(&CMainDlg::OnTimer),
      msgmap::BnClicked(IDC_COMPARE, &CMainDlg::OnCompare),
      msgmap::BnClicked(IDC_CONTINUE, &CMainDlg::OnContinue),
      msgmap::BnClicked(IDC_DISPERSE, &CMainDlg::OnDisperse),
      msgmap::Command(IDC_SENSOR_LIST, CBN_EDITCHANGE, &CMainDlg::OnSensorEditChange),
      msgmap::Command(IDC_SENSOR_LIST, CBN_SELCHANGE, &CMainDlg::OnSensorSelChange),
      msgmap::BnClicked(IDC_AVERAGE, &CMainDlg::OnAverage),
      msgmap::BnClicked(IDC_CLEAR, &CMainDlg::OnClear),
      msgmap::BnClicked(IDC_SAVE, &CMainDlg::OnSave),
      msgmap::EraseBkgnd(&CMainDlg::OnEraseBkgnd),
      msgmap::BnClicked(IDC_PORT_TOGGLE, &CMainDlg::OnPortToggle),
      msgmap::BnClicked(IDC_IMPORT_FILE, &CMainDlg::OnImportFile),
      msgmap::BnClicked(IDC_ALL_SENSOR, &CMainDlg::OnAllSensor),
      msgmap::Message(WM_PORT_GONE, &CMainDlg::OnPortGone),
      msgmap::Message(WM_PORT_DEVICE_CHANGED, &CMainDlg::OnPortDeviceChanged),
      msgmap::Notice(WM_SETTINGCHANGE, &CMainDlg::OnSettingChange),
      msgmap::Mouse(WM_MOUSEMOVE, &CMainDlg::OnMouseMove),
      msgmap::Mouse(WM_LBUTTONDOWN, &CMainDlg::OnLButtonDown),
      msgmap::Notice(WM_MOUSELEAVE, &CMainDlg::OnMouseLeave),
      msgmap::Command(IDM_CLEAR_CURSORS, 0, &CMainDlg::OnClearCursors),
      msgmap::Message(WM_HISTORY_FAILED, &CMainDlg::OnHistoryFailed),
      msgmap::Message(WM_HISTORY_COMMITTED, &CMainDlg::OnHistoryCommitted),
      msgmap::Message(WM_REPEAT_SWEEPS, &CMainDlg::OnRepeatSweeps),
  };
  // The reference stays valid for the rest of the program, because the table is a function-local
  // static.
  return map;
}

LRESULT CMainDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // When the map reports a match, the handler's result is returned and the base dialog never sees
  // the message. Otherwise CDialog::WindowProc handles it as usual, so messages missing from the
  // map keep their default behaviour.
  if (DispatchThroughMap(*this, GetMessageMap(), message, wParam, lParam, result)) return result;
  return CDialog::WindowProc(message, wParam, lParam);
}
