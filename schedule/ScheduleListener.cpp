#include "schedule/ScheduleListener.h"

#include <chrono>

#include "app/MainDlg.h"
#include "schedule/SweepSchedule.h"

ScheduleListener::ScheduleListener(CMainDlg& dialog, AcquisitionEvents& events) : dialog_(dialog), events_(events) {}

ScheduleListener::~ScheduleListener() = default;

void ScheduleListener::Repeat(WPARAM every, LPARAM sweeps) {
  if (schedule_) schedule_->Cancel();
  schedule_.reset();
  if (every == 0) return;
  schedule_ = std::make_unique<SweepSchedule>(dialog_, std::chrono::seconds(every),
                                              static_cast<unsigned>(sweeps & ~kRepeatEndsProgram),
                                              (sweeps & kRepeatEndsProgram) != 0, [this] {
                                                starting_ = true;
                                                dialog_.OnAllSensor();
                                                starting_ = false;
                                              });
  schedule_->Start();
}

void ScheduleListener::OnTimer() {
  if (schedule_) schedule_->OnTimer();
}

// Each frame stored while a sweep runs is one of the sweep's.
void ScheduleListener::FrameStored(const std::uint8_t*, std::size_t) { ++frames_; }

// A sweep of the schedule that still runs is cut by the new one, and reports so.
void ScheduleListener::SweepStarted() {
  if (schedule_ && schedule_->OwnsSweep() && !starting_) events_.SweepEnded(SweepEnd{SweepOutcome::Cut}, nullptr);
  frames_ = 0;
}

SweepReport ScheduleListener::SweepEnded(const SweepEnd& end) {
  if (!schedule_ || !schedule_->OwnsSweep()) return nullptr;
  SweepSchedule* schedule = schedule_.get();
  schedule->SweepOver();
  return [this, schedule, end, frames = frames_](std::optional<std::int64_t> id) {
    // A schedule stopped, or replaced, meanwhile no longer reports.
    if (schedule_.get() != schedule) return;
    if (ending_)
      schedule->ProgramEnded(end.outcome, id, frames);
    else
      schedule->SweepEnded(end.outcome, id, frames, end.portGone, dialog_.m_settings.ports.reconnect);
  };
}

void ScheduleListener::PortBack() {
  if (schedule_) schedule_->PortBack();
}

// A sweep of the schedule that still runs is cut, and says so as every sweep of the schedule
// does, once the history has committed what it can. Any other running sweep is cut by the
// history's own end.
void ScheduleListener::Ending() {
  ending_ = true;
  if (schedule_ && schedule_->OwnsSweep()) events_.SweepEnded(SweepEnd{SweepOutcome::Cut}, nullptr);
}
