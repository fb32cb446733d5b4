#include "hosts/qt/QtHost.h"

#include <algorithm>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>

#include "hosts/qt/KeyCodes.h"
#include "hosts/qt/QtWindow.h"
#include "platform/Dialog.h"
#include "platform/FileDialog.h"
#include "platform/Runtime.h"
#include "schedule/SweepSchedule.h"

QtHost::QtHost() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Pump(); });
  qApp->installEventFilter(this);
}

// The runtime, which is made after the host (it holds the host), has already ended and taken
// its queue's wake handler with it: the host must not reach for it here.
QtHost::~QtHost() { qApp->removeEventFilter(this); }

void QtHost::Attach(Runtime& runtime) {
  runtime_ = &runtime;
  // Called from whichever thread queued the work; one queued call at a time is enough.
  runtime.Queue().SetWakeHandler([this] {
    if (!wakePending_.exchange(true))
      QMetaObject::invokeMethod(
          this,
          [this] {
            wakePending_ = false;
            Pump();
          },
          Qt::QueuedConnection);
  });
}

std::unique_ptr<HostWindow> QtHost::CreateHostWindow(CWnd& window, const DialogTemplate& tmpl,
                                                     const std::vector<HWND>& controlHandles) {
  return std::make_unique<QtWindow>(window, tmpl, controlHandles);
}

void QtHost::Pump() {
  runtime_->Queue().DispatchAll();
  for (const ModalLoop& modal : loops_)
    if (modal.dialog->IsEnded()) modal.loop->quit();
  ScheduleTimer();
}

void QtHost::ScheduleTimer() {
  const auto due = runtime_->Queue().NextTimerDue();
  if (due == Clock::time_point::max()) {
    timer_.stop();
    return;
  }
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - runtime_->GetClock().Now());
  timer_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));
}

namespace {

// Puts `window` (not shown yet) in the middle of `owner`, inside the screen's available area.
// Its frame is not known before it is shown: it gets one like its owner's, from the same
// window manager.
void CentreOn(QWidget& window, const QWidget& owner) {
  QRect area(QPoint(), window.size() + (owner.frameGeometry().size() - owner.size()));
  area.moveCenter(owner.frameGeometry().center());
  if (const QScreen* screen = owner.screen()) {
    const QRect available = screen->availableGeometry();
    area.moveRight(std::min(area.right(), available.right()));
    area.moveBottom(std::min(area.bottom(), available.bottom()));
    area.moveLeft(std::max(area.left(), available.left()));
    area.moveTop(std::max(area.top(), available.top()));
  }
  window.move(area.topLeft());
}

// When a modal window closes, its owner takes the keyboard again, as on the program's
// platform; a window manager does the same, but without one nothing would.
void GiveBackTheKeyboard(QWidget* owner) {
  if (owner && owner->isVisible()) owner->activateWindow();
}

}  // namespace

// A dialog run while another runs (the port settings, About) belongs to that one, as the
// program's platform made the main window the owner of a dialog given none: it is modal to
// it, centred on it, and its window manager keeps it above it without a taskbar entry of its
// own (Qt makes a child window transient for its parent).
void QtHost::RunModalLoop(CDialog& dialog) {
  QWidget* top = static_cast<QtWindow*>(dialog.GetHostWindow())->Widget();
  QWidget* owner = ParentFor(kNoWindow);
  if (owner) {
    top->setParent(owner, top->windowFlags() | Qt::Dialog);
    top->setWindowModality(Qt::WindowModal);
    CentreOn(*top, *owner);
  }
  top->show();
  top->activateWindow();
  // The main window (the first dialog, with no owner) starts the sweeps that --every asks for.
  const RepeatPlan& plan = RepeatPlan::Process();
  if (!owner && !repeatStarted_ && plan.every.count() > 0) {
    repeatStarted_ = true;
    dialog.PostMessage(WM_REPEAT_SWEEPS, static_cast<WPARAM>(plan.every.count()), static_cast<LPARAM>(plan.sweeps));
  }
  QEventLoop loop;
  loops_.push_back({&dialog, &loop});
  Pump();
  if (!dialog.IsEnded()) loop.exec();
  loops_.pop_back();
  top->hide();
  if (owner) {
    top->setParent(nullptr, top->windowFlags());  // deleted with its dialog, never by the owner
    GiveBackTheKeyboard(owner);
  }
}

QtWindow* QtHost::WindowOf(HWND hwnd) const {
  for (CWnd* window = CWnd::FromHandle(hwnd); window; window = window->GetParent())
    if (HostWindow* host = window->GetHostWindow()) return static_cast<QtWindow*>(host);
  return nullptr;
}

QWidget* QtHost::ParentFor(HWND owner) const {
  if (QtWindow* window = WindowOf(owner)) return window->Widget();
  if (loops_.empty()) return nullptr;
  return static_cast<QtWindow*>(loops_.back().dialog->GetHostWindow())->Widget();
}

int QtHost::MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONQUESTION:
      icon = QMessageBox::Question;
      break;
    case MB_ICONEXCLAMATION:
      icon = QMessageBox::Warning;
      break;
    case MB_ICONASTERISK:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                  ParentFor(owner));
  box.setDefaultButton(QMessageBox::Ok);  // Return presses OK
  box.exec();
  GiveBackTheKeyboard(box.parentWidget());
  return IDOK;
}

HWND QtHost::GetFocus() const { return HandleOfWidget(QApplication::focusWidget()); }

void QtHost::SetFocus(HWND control) {
  QtWindow* window = WindowOf(control);
  QWidget* widget = window ? window->WidgetOf(control) : nullptr;
  if (widget) {
    widget->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* focus = QApplication::focusWidget()) {
    focus->clearFocus();
  }
}

bool QtHost::GetOpenFileName(const OPENFILENAME& request, std::string& path) {
  QFileDialog dialog(ParentFor(kNoWindow), QString::fromStdString(request.lpstrTitle));
  QStringList filters;
  for (const FileFilter& filter : ParseFilter(request.lpstrFilter)) {
    QString name = QString::fromStdString(filter.description);
    // Qt reads a filter's patterns from the parentheses at its end.
    if (!name.endsWith("(" + QString::fromStdString(filter.pattern) + ")"))
      name += " (" + QString::fromStdString(filter.pattern) + ")";
    filters << name;
  }
  dialog.setNameFilters(filters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(QDir::currentPath());
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  GiveBackTheKeyboard(dialog.parentWidget());
  if (!chosen) return false;
  path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  return true;
}

// Keys reach the program's pre-translation before the focused control gets them; only keys
// the dialog keyboard takes (Escape, Enter) stop there. A key pressed as a shortcut (with Ctrl
// or Alt) stays one until it is released, whichever key is let go first: Ctrl+C must copy,
// never request sensor C.
bool QtHost::eventFilter(QObject* watched, QEvent* event) {
  if (!runtime_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // A key travels from the focused widget up to its parents; take it once, at its start.
  if (!widget || key->isAutoRepeat() || (QApplication::focusWidget() && widget != QApplication::focusWidget()))
    return false;
  const bool press = event->type() == QEvent::KeyPress;
  // The native keycode names the key in press and release alike; Qt's key may change between
  // them with the shift state.
  const std::uint64_t id = key->nativeScanCode() != 0 ? (std::uint64_t{1} << 32) | key->nativeScanCode()
                                                      : static_cast<std::uint32_t>(key->key());
  const UINT code = VirtualKeyOf(*key);
  const auto held = std::find(shortcutKeys_.begin(), shortcutKeys_.end(), id);
  if (press) {
    if (held != shortcutKeys_.end()) shortcutKeys_.erase(held);  // its release went elsewhere
    if (IsShortcut(*key) && code == 0) {
      shortcutKeys_.push_back(id);
      return false;
    }
  } else if (held != shortcutKeys_.end()) {
    shortcutKeys_.erase(held);
    return false;
  }
  const HWND target = HandleOfWidget(widget);
  if (target == kNoWindow || code == 0) return false;
  MSG msg{target, press ? WM_KEYDOWN : WM_KEYUP, code, 0};
  const bool taken = runtime_->PreTranslate(msg);
  Pump();
  return taken;
}
