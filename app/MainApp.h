// The application object: runs the main dialog modally, on the settings it was made with, and
// ends with it.
#pragma once

#include "app/SensorRequestTarget.h"
#include "app/Settings.h"
#include "platform/window/WinApp.h"

class CMainDlg;

class CMainApp : public CWinApp, public SensorRequestTarget {
 public:
  explicit CMainApp(Settings settings);
  ~CMainApp() override;
  BOOL InitInstance() override;
  BOOL OnCmdMsg(UINT id) override;
  // To the main dialog while it runs; false before and after.
  bool RequestFrom(int port, int sensor, Trigger trigger) override;

 private:
  Settings settings_;
  CMainDlg* dialog_ = nullptr;
};
