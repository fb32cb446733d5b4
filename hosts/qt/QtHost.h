// The desktop host: the program's dialogs as Qt widgets, its queue pumped by the Qt event loop.
//
// The window thread is Qt's GUI thread. Whenever the queue gets work (a post, or a send from
// the receive worker) it wakes the host through a queued call, and a single-shot timer wakes
// it when the next timer tick falls due; each wake dispatches whatever is ready, in the
// queue's order. Modal things (message boxes, the port dialog, the file dialog) run Qt's own
// nested loops, inside which the same wakes keep dispatching.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <QObject>
#include <QTimer>

#include "hosts/qt/KeyRouting.h"
#include "platform/window/Host.h"
#include "schedule/SweepSchedule.h"

class LabSession;
class QEventLoop;
class QtWindow;
class Runtime;

class QtHost final : public Host, public QObject {
 public:
  // `repeat`: the sweeps on a schedule the main window starts once it shows.
  explicit QtHost(RepeatPlan repeat = {});
  ~QtHost() override;

  // The lab whose broker state the context menu shows; none unless set.
  void ShowLab(const LabSession* lab) { lab_ = lab; }
  const LabSession* Lab() const { return lab_; }

  // Connects the host to the runtime's queue; call once the runtime exists. The runtime must
  // end before the host does, as it does when it is made after the host.
  void Attach(Runtime& runtime);

  std::unique_ptr<HostWindow> CreateHostWindow(CWnd& window, const DialogTemplate& tmpl,
                                               const std::vector<HWND>& controlHandles) override;
  void RunModalLoop(CDialog& dialog) override;
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  HWND GetFocus() const override;
  void SetFocus(HWND control) override;
  bool GetOpenFileName(const OPENFILENAME& request, std::string& path) override;

  // Dispatches what is ready, then ends the modal loops whose dialogs have ended.
  void Pump();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ModalLoop {
    CDialog* dialog;
    QEventLoop* loop;
  };

  QtWindow* WindowOf(HWND hwnd) const;
  // The widget of `owner`'s window, or else of the innermost dialog running (nullptr if none).
  QWidget* ParentFor(HWND owner) const;
  void ScheduleTimer();

  Runtime* runtime_ = nullptr;
  std::vector<ModalLoop> loops_;
  std::atomic<bool> wakePending_{false};
  QTimer timer_;
  KeyRouting keys_;
  RepeatPlan repeat_;
  bool repeatStarted_ = false;
  const LabSession* lab_ = nullptr;
};
