// Sweeps on a schedule as a listener of acquisition: owns the schedule the main window was
// asked for (WM_REPEAT_SWEEPS), starts its sweeps, and reports the end of each it started in
// the place of the dialog's box, once the sweep's rows are committed.
//
// Window thread only.
#pragma once

#include <memory>

#include "app/AcquisitionEvents.h"
#include "platform/window/Message.h"

class CMainDlg;
class SweepSchedule;

class ScheduleListener : public AcquisitionObserver {
 public:
  // `dialog` starts the sweeps and hears the schedule's timer; `events` is where a sweep of the
  // schedule that another one cuts ends. Both outlive the listener.
  ScheduleListener(CMainDlg& dialog, AcquisitionEvents& events);
  ~ScheduleListener();
  ScheduleListener(const ScheduleListener&) = delete;
  ScheduleListener& operator=(const ScheduleListener&) = delete;

  // WM_REPEAT_SWEEPS: the schedule that ran stops, and the one asked for (if any) begins.
  void Repeat(WPARAM every, LPARAM sweeps);
  // The schedule's timer (kRepeatTimer) ran out.
  void OnTimer();
  // The schedule, null when none runs or was asked for.
  SweepSchedule* Schedule() const { return schedule_.get(); }

  void FrameStored(const std::uint8_t* bytes, std::size_t length) override;
  void SweepStarted() override;
  SweepReport SweepEnded(const SweepEnd& end) override;
  void PortBack() override;
  void Ending() override;

 private:
  CMainDlg& dialog_;
  AcquisitionEvents& events_;
  std::unique_ptr<SweepSchedule> schedule_;
  bool starting_ = false;  // the schedule starts its sweep: no sweep of its own is cut by it
  bool ending_ = false;    // the window is going: a sweep of the schedule says so in its line alone
  int frames_ = 0;         // stored since the running (or last) sweep started
};
