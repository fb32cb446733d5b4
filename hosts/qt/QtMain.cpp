// The program in its window, on Qt.
#include "hosts/WindowEntry.h"

#include <iostream>

#include <QApplication>

#include "ProgramIdentity.h"
#include "app/MainApp.h"
#include "hosts/qt/DisplayProbe.h"
#include "hosts/qt/QtHost.h"
#include "platform/Clock.h"
#include "platform/Runtime.h"
#include "res/ProgramResourceProvider.h"

bool PrepareWindow(std::string* error) {
  std::string reason;
  if (PrepareDisplay(&reason)) return true;
  *error = "no display to show the window on (" + reason + "); run with --headless";
  return false;
}

int RunWindow(int argc, char** argv, const std::string& title) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(title));
  // The name of the desktop entry: the Wayland app id, and how the taskbar finds the icon.
  QApplication::setDesktopFileName(QString::fromUtf8(kVelnorAppId.data(), static_cast<qsizetype>(kVelnorAppId.size())));
  QtHost host;
  RealClock clock;
  Runtime runtime(host, clock, ProgramResources(), title);
  host.Attach(runtime);
  AfxWinMain(theApp);
  return 0;
}
