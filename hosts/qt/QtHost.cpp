#include "hosts/qt/QtHost.h"

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QEventLoop>

#include "hosts/qt/ModalOwner.h"
#include "hosts/qt/OpenFileDialog.h"
#include "hosts/qt/QtMessageBox.h"
#include "hosts/qt/QtWindow.h"
#include "platform/window/Dialog.h"
#include "platform/window/Runtime.h"
#include "schedule/SweepSchedule.h"

QtHost::QtHost(RepeatPlan repeat) : repeat_(repeat) {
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
  return std::make_unique<QtWindow>(window, tmpl, controlHandles, *this);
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
  const RepeatPlan& plan = repeat_;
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
  return ShowMessageBox(ParentFor(owner), text, caption, type);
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
  return AskForOpenFile(ParentFor(kNoWindow), request, path);
}

// Only keys the dialog keyboard takes (Escape, Enter) stop at the program's pre-translation;
// every other key goes on to the focused control.
bool QtHost::eventFilter(QObject* watched, QEvent* event) {
  if (!runtime_) return false;
  std::optional<MSG> msg = keys_.MessageFor(watched, *event);
  if (!msg) return false;
  const bool taken = runtime_->PreTranslate(*msg);
  Pump();
  return taken;
}
