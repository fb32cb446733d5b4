#include "hosts/qt/ContextMenu.h"

#include <string>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>

#include "app/MainDlg.h"
#include "display/CompareOverlay.h"
#include "hosts/lab/LabSession.h"
#include "hosts/qt/HistoryWindow.h"
#include "hosts/qt/RepeatSweepDialog.h"
#include "lab/Lab.h"
#include "platform/drawing/PngFile.h"
#include "platform/window/Wnd.h"
#include "res/ResourceIds.h"
#include "schedule/SweepSchedule.h"

namespace {

// "Save picture...": the client area as the program painted it (what the headless `shot`
// writes), into a PNG file the person names.
void SavePicture(CWnd& window, QWidget& widget) {
  QFileDialog dialog(&widget, "Save picture", QDir::currentPath(), "PNG pictures (*.png)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix("png");
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  widget.activateWindow();  // the keyboard back to the window, with or without a window manager
  if (!chosen) return;
  const QString path = dialog.selectedFiles().first();
  std::string reason;
  if (!WritePng(*window.GetSurface(), QFile::encodeName(path).toStdString(), &reason))
    window.MessageBox("Cannot write \"" + path.toStdString() + "\": " + reason, nullptr, MB_ICONWARNING);
}

// "History...": the history view, a window of its own beside the main one (one at a time; a
// second choice brings it to the front). It goes when the main window goes.
void OpenHistoryView(CWnd& window, QWidget& widget, const std::string& path) {
  if (auto* open = widget.findChild<QWidget*>("history", Qt::FindDirectChildrenOnly)) {
    open->raise();
    open->activateWindow();
    return;
  }
  HistoryWindow::ShowOverlay showOverlay;
  if (auto* target = dynamic_cast<CompareOverlayTarget*>(&window)) {
    // Called from the history window's widgets, outside the window's own dispatch: the post
    // has the window's queue paint what the overlay invalidated.
    showOverlay = [&window, target](std::optional<CompareOverlay> overlay) {
      target->ShowCompareOverlay(std::move(overlay));
      window.PostMessage(WM_NULL);
    };
  }
  auto* history = new HistoryWindow(path, std::move(showOverlay), &widget);
  history->show();
}

}  // namespace

void ShowContextMenu(CWnd& window, QWidget& widget, const QPoint& globalPos, const LabSession* lab) {
  // Only the main window extends its system menu; the small dialogs have no context menu.
  const CMenu* systemMenu = window.GetSystemMenu(FALSE);
  auto* dialog = dynamic_cast<CMainDlg*>(&window);
  if (!dialog || !systemMenu || systemMenu->Items().empty()) return;
  QMenu menu(&widget);
  // The system menu's entries send their command, as a window manager's system menu would.
  for (const CMenu::Item& item : systemMenu->Items()) {
    if (item.flags & MF_SEPARATOR) {
      menu.addSeparator();
      continue;
    }
    const UINT_PTR command = item.id;
    QObject::connect(menu.addAction(QString::fromStdString(item.text)), &QAction::triggered,
                     [&window, command] { window.PostMessage(WM_SYSCOMMAND, command); });
  }
  // The window's own entries, after the program's.
  menu.addSeparator();
  const QAction* savePicture = menu.addAction("Save picture...");
  // The plot's two cursors go, as the main window's command.
  QObject::connect(menu.addAction("Clear cursors"), &QAction::triggered,
                   [&window] { window.PostMessage(WM_COMMAND, MAKEWPARAM(IDM_CLEAR_CURSORS, 0)); });
  const QAction* history = menu.addAction("History...");
  // The program's own setting, as --reconnect sets it at start; the window is told so that a
  // port already waiting for its device follows the change.
  QAction* reconnect = menu.addAction("Reconnect automatically");
  reconnect->setCheckable(true);
  reconnect->setChecked(dialog->m_settings.ports.reconnect);
  QObject::connect(reconnect, &QAction::toggled, [dialog](bool on) {
    dialog->m_settings.ports.reconnect = on;
    dialog->PostMessage(WM_SETTINGCHANGE);
  });
  // The broker's state, when the bench publishes to one: information, not a command.
  if (const std::optional<LabState> shown = lab ? lab->State() : std::nullopt) {
    const LabState& state = *shown;
    std::string text = state.connected ? "MQTT broker: connected" : "MQTT broker: not connected: " + state.reason;
    if (state.ignoredRequests > 0) text += " (" + std::to_string(state.ignoredRequests) + " requests ignored)";
    menu.addAction(QString::fromStdString(text))->setEnabled(false);
  }

  // Sweeps on a schedule, as --every and --sweeps start them.
  menu.addSeparator();
  const QAction* repeat = menu.addAction("Repeat sweep...");
  const QAction* stopRepeating = menu.addAction("Stop repeating");

  // A chosen entry of the window's own runs once the menu has closed.
  const QAction* chosen = menu.exec(globalPos);
  if (chosen == savePicture) SavePicture(window, widget);
  if (chosen == repeat) AskRepeatSweep(window, widget);
  if (chosen == stopRepeating) window.PostMessage(WM_REPEAT_SWEEPS, 0, 0);
  if (chosen == history) OpenHistoryView(window, widget, HistoryPathForView(dialog->m_settings.history));
}
