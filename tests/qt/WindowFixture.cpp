/*
 * Test helpers and the Window fixture for driving the Qt main dialog. Each test gets its own work
 * folder, a Qt host and a runtime, with every COM name pointing at paths that do not exist.
 * RunMainDialog runs the dialog modally and starts the test body from a timer once the window is
 * up. Helpers such as Poll, WatchBoxes, ExpectBoxes and ChooseFromContextMenu also use 20 ms
 * timers. Those timers keep firing inside nested loops, such as a message box, the port dialog or
 * a popup menu, so the test can act while the dialog blocks.
 */
#include "qt/WindowFixture.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/serial/SerialPortNames.h"
#include "res/ProgramResourceProvider.h"

// Taken during static initialization, before any fixture changes the working directory.
const std::filesystem::path kStartDirectory = std::filesystem::current_path();

// The static_cast assumes the dialog's host window is a QtWindow.
QtWindow& HostWindowOf(const CWnd& dialog) { return *static_cast<QtWindow*>(dialog.GetHostWindow()); }

QWidget* ControlWidget(const CWnd& dialog, int id) {
  return HostWindowOf(dialog).WidgetOf(dialog.GetDlgItem(id)->m_hWnd);
}

std::string Text(const CWnd& dialog, int id) { return dialog.GetDlgItem(id)->GetWindowText(); }

// Widgets that are not dialog controls give 0.
int ControlIdOf(const QWidget* widget) {
  const CWnd* control = CWnd::FromHandle(HandleOfWidget(widget));
  return control ? control->GetDlgCtrlID() : 0;
}

int FramesStored(const CMainDlg& dlg) {
  int frames = 0;
  for (const auto count : dlg.m_frameCount) frames += count;
  return frames;
}

// The first matching widget type decides the text.
QString ShownText(const QWidget* widget) {
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* line = qobject_cast<const QLineEdit*>(widget)) return line->text();
  if (auto* text = qobject_cast<const QPlainTextEdit*>(widget)) return text->toPlainText();
  if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->currentText();
  return "<unknown widget>";
}

// Requires the box to have an OK button.
void CloseBox(QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }

QWidget* VisibleWindowTitled(const QString& title) {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && window->windowTitle() == title) return window;
  return nullptr;
}

// Members are built in declaration order, so host_ and clock_ exist before runtime_ takes them.
Window::Window() : runtime_(host_, clock_, ProgramResources(), "velnor") {
  host_.Attach(runtime_);
  // COM names lead nowhere unless a test puts a device behind them.
  const auto empty = [this](const char* name) { return (dir_.Path() / name).string(); };
  settings_.names = std::make_shared<SerialPortNames>(
      SerialPortNames::Roots{{empty("no-sys"), empty("no-dev"), empty("no-by-id")}, ""});
  // COM1 to COM8 all point at a device that does not exist.
  for (int n = 1; n <= 8; ++n) settings_.names->Assign(n, (dir_.Path() / "no-such-device").string());
  WriteWorkFile("config.ini", "1;115200;0;250;");
}

Window::~Window() = default;

SimDevice& Window::StartDevice(int number, const SimOptions& options) {
  std::string error;
  auto device = SimDevice::Start(options, &error);
  // Failure throws here, which ends the test with the simulator's error text.
  if (!device) throw std::runtime_error("no simulated device: " + error);
  settings_.names->Assign(number, device->DevicePath());
  // The device is kept alive for the whole fixture. unique_ptr keeps the returned reference valid
  // as devices_ grows.
  devices_.push_back(std::move(device));
  return *devices_.back();
}

void Window::WriteWorkFile(const std::string& name, const std::string& content) {
  std::ofstream(dir_.Path() / name, std::ios::binary) << content;
}

std::optional<std::string> Window::ReadWorkFile(const std::string& name) const {
  std::ifstream in(dir_.Path() / name, std::ios::binary);
  // A missing or unreadable file gives nullopt.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Window::RunMainDialog(const std::function<void(CMainDlg&)>& body) {
  CMainDlg dlg(settings_);
  QTimer boxWatch;
  QObject::connect(&boxWatch, &QTimer::timeout, [this] { WatchBoxes(); });
  boxWatch.start(20);
  bool ran = false;
  // The body starts in the main window's own loop, not in that of a box start-up shows.
  QTimer start;
  QObject::connect(&start, &QTimer::timeout, [&] {
    const HostWindow* window = dlg.GetHostWindow();
    // The body waits until the main window is visible and no modal box from start-up is open, so
    // it runs in the dialog's own loop.
    if (ran || !window || !static_cast<const QtWindow*>(window)->Widget()->isVisible() ||
        QApplication::activeModalWidget())
      return;
    ran = true;
    start.stop();
    // The mode label reading "Normal display" is taken as the sign that the window has painted.
    if (QTest::qWaitFor([&] { return Text(dlg, IDC_MODE_LABEL) == "Normal display"; }, kWait))
      body(dlg);
    else
      ADD_FAILURE() << "the window never painted";
    // EndDialog makes DoModal return, and Pump handles what is left in the host's queue.
    dlg.EndDialog(IDCANCEL);
    host_.Pump();
  });
  start.start(20);
  // Blocks until the start timer ends the dialog.
  dlg.DoModal();
  EXPECT_TRUE(ran);
  // Any box that WatchBoxes did not expect fails the test.
  EXPECT_EQ(unexpectedBoxes_, std::vector<std::string>{});
}

void Window::Poll(std::function<bool()> step) {
  // pollers_ owns the timer so it outlives Poll. A timer stops once its step succeeds but stays in
  // pollers_.
  auto timer = std::make_unique<QTimer>();
  QTimer* raw = timer.get();
  QObject::connect(raw, &QTimer::timeout, [raw, step = std::move(step)] {
    if (step()) raw->stop();
  });
  raw->start(20);
  pollers_.push_back(std::move(timer));
}

void Window::WatchBoxes() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (!box || !box->isVisible()) continue;
    // A box the handler takes is closed by the handler; any other box is recorded and closed with
    // OK.
    if (boxHandler_ && boxHandler_(*box)) continue;
    unexpectedBoxes_.push_back(box->text().toStdString());
    CloseBox(*box);
  }
}

void Window::ExpectBoxes(const std::string& text, int& seen) {
  // seen is captured by reference, so it must outlive the handler. A new call replaces the
  // previous handler.
  boxHandler_ = [text, &seen](QMessageBox& box) {
    if (box.text().toStdString() != text) return false;
    ++seen;
    CloseBox(box);
    return true;
  };
}

void Window::ChooseFromContextMenu(QWidget* top, const QString& text, QStringList& entries) {
  // The menu's loop runs inside the right click, so the chooser is done when the click is.
  bool shown = false;
  QTimer chooser;
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Only the first popup is handled; later timer ticks do nothing.
    if (!menu || shown) return;
    shown = true;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) entries << action->text();
    for (QAction* action : menu->actions()) {
      if (action->text() == text) {
        menu->setActiveAction(action);
        // Return triggers the action made active above and closes the menu.
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    ADD_FAILURE() << "the context menu has no \"" << text.toStdString() << "\"";
    // Closing the menu ends its loop, so the right click returns.
    menu->close();
  });
  chooser.start(20);
  const QPoint at(top->width() / 2, top->height() / 2);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, top->mapToGlobal(at));
  // sendEvent is synchronous: the menu's loop and the chooser both run inside this call.
  QApplication::sendEvent(top, &click);
  EXPECT_TRUE(shown) << "a right click showed no context menu";
}
