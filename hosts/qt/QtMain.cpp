// The program in its window, on Qt.
#include "hosts/qt/WindowEntry.h"

#include <cstdint>
#include <iostream>
#include <optional>
#include <utility>

#include <QApplication>

#include "ProgramIdentity.h"
#include "app/MainApp.h"
#include "hosts/lab/LabSession.h"
#include "hosts/qt/DisplayProbe.h"
#include "hosts/qt/QtHost.h"
#include "hosts/qt/QtWindow.h"
#include "platform/process/Clock.h"
#include "platform/window/Runtime.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"
#include "res/ProgramResourceProvider.h"

bool PrepareWindow(std::string* error) {
  std::string reason;
  if (PrepareDisplay(&reason)) return true;
  *error = "no display to show the window on (" + reason + "); run with --headless";
  return false;
}

int RunWindow(int argc, char** argv, const std::string& title, const Settings& settings,
              const std::optional<LabSettings>& labSettings) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromStdString(title));
  // The name of the desktop entry: the Wayland app id, and how the taskbar finds the icon.
  QApplication::setDesktopFileName(QString::fromUtf8(kVelnorAppId.data(), static_cast<qsizetype>(kVelnorAppId.size())));
  QtHost host(settings.repeat);
  RealClock clock;
  Runtime runtime(host, clock, ProgramResources(), title);
  host.Attach(runtime);
  // The broker's state after the caption, never a box: an unattended bench goes on. Once per
  // change between connected and not, as headless, or of the rows the limit took unsent: a
  // retry that fails for another reason than the last leaves the caption as it is.
  std::optional<std::pair<bool, std::int64_t>> shownState;
  CMainApp app(settings);
  LabSession lab(labSettings, app, [&shownState](const LabState& state) {
    const std::pair<bool, std::int64_t> now{state.connected, state.droppedUnsent};
    if (shownState == now) return;
    CWinApp* app = AfxGetApp();
    CWnd* window = app ? app->m_pMainWnd : nullptr;
    if (auto* shown = window ? dynamic_cast<QtWindow*>(window->GetHostWindow()) : nullptr) {
      shown->SetCaptionNote("MQTT " + LabStateText(state) +
                            (state.droppedUnsent > 0 ? "; " + LabDroppedText(state.droppedUnsent) : ""));
      shownState = now;
    }
  });
  host.ShowLab(&lab);
  AfxWinMain(app);
  return 0;
}
