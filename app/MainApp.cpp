/*
 * Keeps the settings, runs the main dialog modally from InitInstance and passes sensor requests to
 * it only while it runs.
 */
#include "app/MainApp.h"

#include "app/MainDlg.h"

CMainApp::CMainApp(Settings settings) : settings_(std::move(settings)) {}

CMainApp::~CMainApp() = default;

BOOL CMainApp::OnCmdMsg(UINT id) {
  if (id != ID_HELP) return FALSE;
  OnHelp();
  return TRUE;
}

BOOL CMainApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControlsStatic();
  CMainDlg dlg(settings_);
  m_pMainWnd = &dlg;
  dialog_ = &dlg;
  dlg.DoModal();
  // `dlg` lives on this frame, so both pointers are cleared as soon as DoModal returns.
  dialog_ = nullptr;
  m_pMainWnd = nullptr;
  return FALSE;
}

bool CMainApp::RequestFrom(int port, int sensor, Trigger trigger) {
  return dialog_ && dialog_->RequestFrom(port, sensor, trigger);
}
