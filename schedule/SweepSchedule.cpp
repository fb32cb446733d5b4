/*
 * Runs a repeating series of sweeps on a window timer. StartSweep starts one sweep, and SweepOver
 * and SweepEnded close it. PlanNext then arms the timer for the next start, counted from the last
 * sweep's start. The window caption shows progress and is restored by Cancel. The series stops
 * when the count is reached or when the port is gone without reconnect; with reconnect it waits
 * for PortBack.
 */
#include "schedule/SweepSchedule.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "history/HistoryTime.h"
#include "platform/window/Runtime.h"
#include "platform/window/Wnd.h"
#include "vocabulary/TimeText.h"

// Accepts up to nine digits with an optional s, m or h suffix; for example, "90m" gives 5400 s.
// Any other text, or a result below 1 s or above kLongestRepeatInterval, gives nullopt.
std::optional<std::chrono::seconds> ParseRepeatInterval(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return std::nullopt;
  const long long number = std::stoll(text.substr(0, digits));
  long long unit = 1;
  const std::string suffix = text.substr(digits);
  if (suffix == "m")
    unit = 60;
  else if (suffix == "h")
    unit = 3600;
  else if (!suffix.empty() && suffix != "s")
    return std::nullopt;
  const std::chrono::seconds interval(number * unit);
  if (interval < std::chrono::seconds(1) || interval > kLongestRepeatInterval) return std::nullopt;
  return interval;
}

SweepSchedule::SweepSchedule(CWnd& window, std::chrono::seconds every, unsigned sweeps, bool endsProgram,
                             std::function<void()> startSweep)
    : window_(window),
      every_(every),
      sweeps_(sweeps),
      endsProgram_(endsProgram),
      startSweep_(std::move(startSweep)),
      caption_(window.GetWindowText()) {}

SweepSchedule::~SweepSchedule() { window_.KillTimer(kRepeatTimer); }

void SweepSchedule::Start() { StartSweep(); }

void SweepSchedule::StartSweep() {
  window_.KillTimer(kRepeatTimer);
  ++started_;
  startedNs_ = WallClockNs();
  startedAt_ = Runtime::Current().GetClock().Now();
  endedNs_ = 0;
  startSweep_();
  owns_ = true;
  ShowProgress("");
}

void SweepSchedule::SweepOver() {
  owns_ = false;
  // The end time is taken here, when the sweep ends, so the printed line does not use the later
  // print time.
  endedNs_ = WallClockNs();
}

void SweepSchedule::SweepEnded(SweepOutcome outcome, std::optional<std::int64_t> id, int frames, bool portGone,
                               bool reconnect) {
  owns_ = false;
  PrintLine(outcome, id, frames);
  // A schedule that has already finished still prints its line but plans nothing more.
  if (finished_) return;
  if (portGone && !reconnect) {
    Stop();
    return;
  }
  // A sweeps_ of 0 means no limit; with sweeps_ 3, the end of the third sweep stops the series.
  if (sweeps_ != 0 && started_ >= sweeps_) {
    Stop();
    return;
  }
  if (portGone) {
    awaitingPort_ = true;
    ShowProgress("waiting for the port");
    return;
  }
  PlanNext();
}

void SweepSchedule::ProgramEnded(SweepOutcome outcome, std::optional<std::int64_t> id, int frames) {
  owns_ = false;
  finished_ = true;
  PrintLine(outcome, id, frames);
}

void SweepSchedule::PrintLine(SweepOutcome outcome, std::optional<std::int64_t> id, int frames) const {
  // Without a history id, the line uses the sweep's ordinal started_ instead.
  const nlohmann::json line = {{"id", id ? *id : static_cast<std::int64_t>(started_)},
                               {"outcome", OutcomeText(outcome)},
                               {"frames", frames},
                               {"started", UtcText(startedNs_)},
                               {"ended", UtcText(endedNs_ != 0 ? endedNs_ : WallClockNs())}};
  Runtime::Current().GetHost().StatusLine("sweep: " + line.dump());
}

void SweepSchedule::PlanNext() {
  const auto now = Runtime::Current().GetClock().Now();
  // The next start is due one interval after this sweep started, not after it ended; for example,
  // every 60 s with a 20 s sweep leaves a 40 s wait.
  const auto due = startedAt_ + every_;
  due_ = due;
  ArmTimer(now);
  const std::int64_t nextNs =
      WallClockNs() +
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(due - now, decltype(due - now){})).count();
  ShowProgress("next at " + LocalClockText(nextNs));
}

void SweepSchedule::ArmTimer(std::chrono::steady_clock::time_point now) {
  if (due_ <= now) {
    // A sweep longer than the interval is followed at once by the next (on the next turn of
    // the loop, after what its end set going).
    window_.SetTimer(kRepeatTimer, 1);
    return;
  }
  // A timer holds 32 bits of milliseconds (49.7 days): a longer wait is a chain of shorter ones.
  const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(due_ - now), kLongestTimerWait);
  window_.SetTimer(kRepeatTimer, static_cast<UINT>(wait.count()));
}

void SweepSchedule::OnTimer() {
  window_.KillTimer(kRepeatTimer);
  if (finished_ || awaitingPort_) return;
  const auto now = Runtime::Current().GetClock().Now();
  // A wait capped at kLongestTimerWait fires before due_, so the timer is armed again for the
  // rest.
  if (now < due_) {
    ArmTimer(now);
    return;
  }
  StartSweep();
}

void SweepSchedule::PortBack() {
  if (!awaitingPort_ || finished_) return;
  awaitingPort_ = false;
  PlanNext();
}

void SweepSchedule::Stop() {
  if (finished_) return;
  Cancel();
  // With endsProgram_, a posted Cancel click closes the window after the current message is
  // handled.
  if (endsProgram_) window_.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}

void SweepSchedule::Cancel() {
  if (finished_) return;
  finished_ = true;
  owns_ = false;
  window_.KillTimer(kRepeatTimer);
  window_.SetWindowText(caption_);
}

void SweepSchedule::ShowProgress(const std::string& next) {
  // Example: with caption "X", started_ 2, sweeps_ 5 and next "waiting for the port", the text is
  // "X - sweep 2 of 5, waiting for the port".
  std::string text = caption_ + " - sweep " + std::to_string(started_);
  if (sweeps_ != 0) text += " of " + std::to_string(sweeps_);
  if (!next.empty()) text += ", " + next;
  window_.SetWindowText(text);
}
