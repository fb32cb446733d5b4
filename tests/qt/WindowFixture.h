// The window as a person works it: the main dialog on Qt widgets, its port open on the
// simulated device. These run in real time, so every wait is for a condition, with room to
// spare on a busy machine.
//
// A test's body runs inside the dialog's own event loop. Whatever a modal thing (a message
// box, the port dialog, a menu) needs from the person is done from timers, which keep firing
// in that thing's nested loop; a message box no test asked for fails the test and is closed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/MainDlg.h"
#include "app/Settings.h"
#include "hosts/qt/QtHost.h"
#include "hosts/qt/QtWindow.h"
#include "platform/process/Clock.h"
#include "platform/window/Runtime.h"
#include "sim/SimDevice.h"
#include "support/ScopedWorkDir.h"

// Where the tests were started: a relative VELNOR_PICTURE is taken from here, since every
// test runs in a working directory of its own.
extern const std::filesystem::path kStartDirectory;

constexpr int kWait = 5000;  // ms for anything a person would see at once

QtWindow& HostWindowOf(const CWnd& dialog);
QWidget* ControlWidget(const CWnd& dialog, int id);
std::string Text(const CWnd& dialog, int id);
// The id of the dialog control that `widget` shows, or 0.
int ControlIdOf(const QWidget* widget);
int FramesStored(const CMainDlg& dlg);
// What the widget shows as its text.
QString ShownText(const QWidget* widget);
void CloseBox(QMessageBox& box);
// The visible top-level window titled `title`, or nullptr.
QWidget* VisibleWindowTitled(const QString& title);
// The widget of control `id` inside the top-level window `window`, or nullptr.
template <class Widget>
Widget* ControlIn(QWidget* window, int id) {
  for (Widget* widget : window->findChildren<Widget*>())
    if (ControlIdOf(widget) == id) return widget;
  return nullptr;
}

class Window : public ::testing::Test {
 protected:
  Window();
  ~Window() override;

  // A simulated device behind COM<number>.
  SimDevice& StartDevice(int number, const SimOptions& options = {});
  void WriteWorkFile(const std::string& name, const std::string& content);
  std::optional<std::string> ReadWorkFile(const std::string& name) const;

  // Runs the main dialog as the program does and `body` inside its event loop, once the
  // window has painted; then cancels the dialog.
  void RunMainDialog(const std::function<void(CMainDlg&)>& body);
  // Calls `step` every 20 ms, in whichever event loop runs (a nested one too), until it
  // returns true.
  void Poll(std::function<bool()> step);
  // Opens the window's context menu as a right click on `top` does and chooses the entry
  // `text`, noting the menu's entries in `entries`. The menu runs a loop of its own, so the
  // choice is made from a timer.
  void ChooseFromContextMenu(QWidget* top, const QString& text, QStringList& entries);
  // Offers each open message box to `boxHandler_`; one it does not take is an error.
  void WatchBoxes();
  // Takes every box whose text is `text` (closing it with OK) and counts it in `seen`.
  void ExpectBoxes(const std::string& text, int& seen);

  ScopedWorkDir dir_;
  QtHost host_;
  // What RunMainDialog's dialog is made with; every COM name leads nowhere until a test says.
  Settings settings_;
  RealClock clock_;
  Runtime runtime_;
  std::vector<std::unique_ptr<SimDevice>> devices_;
  std::vector<std::unique_ptr<QTimer>> pollers_;
  // Takes a box (returns true) and closes it when it is done with it.
  std::function<bool(QMessageBox&)> boxHandler_;
  std::vector<std::string> unexpectedBoxes_;
};
