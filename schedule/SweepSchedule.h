// Sweeps on a schedule: the "All sensor" sweep at once, then again every interval counted
// from the start of the previous one (at once when a sweep took longer), until a number of
// sweeps is done or the schedule is stopped. Runs on the window's timers, so a manual clock
// drives it in tests.
//
// A sweep the schedule started reports its end here instead of in a box: a headless run prints
// a `sweep:` line, the window's caption says how far the schedule is. A port that goes away
// cuts the sweep; when the port is to be reopened the schedule goes on once it is back,
// otherwise it stops.
//
// Window thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "history/HistoryRecords.h"
#include "platform/process/Types.h"
#include "platform/window/Message.h"

class CWnd;

// The longest single wait of the schedule's timer: a day, well within a timer's 32 bits of
// milliseconds.
constexpr std::chrono::milliseconds kLongestTimerWait = std::chrono::hours(24);

// Timer id of the schedule on the main window (1 and 2 are the request's and the sweep's, 3 the
// port's retry of a busy device).
constexpr UINT_PTR kRepeatTimer = 4;

// Sent to the main window: wParam the interval in seconds (0 stops the schedule), lParam the
// number of sweeps (0: no end), with kRepeatEndsProgram added when the program is to end after
// the last one (a headless run).
constexpr UINT WM_REPEAT_SWEEPS = WM_USER + 1011;
constexpr LPARAM kRepeatEndsProgram = LPARAM{1} << 31;

// The longest `--every`: 366 days.
constexpr std::chrono::seconds kLongestRepeatInterval = std::chrono::hours(8784);

// `--every DURATION`: "90", "90s", "10m", "2h"; from a second to 366 days. nullopt otherwise.
std::optional<std::chrono::seconds> ParseRepeatInterval(const std::string& text);

// What the command line asked for; every is 0 when no schedule was asked for.
struct RepeatPlan {
  std::chrono::seconds every{0};
  unsigned sweeps = 0;  // 0: until stopped
};

class SweepSchedule {
 public:
  // `startSweep` starts the "All sensor" sweep, as its button does.
  SweepSchedule(CWnd& window, std::chrono::seconds every, unsigned sweeps, bool endsProgram,
                std::function<void()> startSweep);
  ~SweepSchedule();
  SweepSchedule(const SweepSchedule&) = delete;
  SweepSchedule& operator=(const SweepSchedule&) = delete;

  // Starts the first sweep now.
  void Start();
  // Whether the sweep that runs now is one the schedule started.
  bool OwnsSweep() const { return owns_; }
  // The schedule's sweep is over (cut by another sweep, or ended): its end is reported once
  // its rows are committed, by SweepEnded or ProgramEnded.
  void SweepOver();
  // The schedule's sweep that ended with `outcome` is reported (`id`: the history's, or nullopt
  // without one; `frames` stored in it); `portGone` when the port's loss cut it and `reconnect`
  // whether it is to be reopened.
  void SweepEnded(SweepOutcome outcome, std::optional<std::int64_t> id, int frames, bool portGone, bool reconnect);
  // The program ends: the sweep that ended is reported by its `sweep:` line alone, and the
  // schedule is over. Touches no window: it may already be gone.
  void ProgramEnded(SweepOutcome outcome, std::optional<std::int64_t> id, int frames);
  void OnTimer();
  // The lost port is open again.
  void PortBack();
  // "Stop repeating", or a new schedule in this one's place: no sweep follows, and the caption
  // is back as it was before the schedule began.
  void Cancel();
  bool Finished() const { return finished_; }

 private:
  void StartSweep();
  void PlanNext();
  // Arms the timer toward due_, in steps a window timer can hold.
  void ArmTimer(std::chrono::steady_clock::time_point now);
  void Stop();
  void ShowProgress(const std::string& next);
  void PrintLine(SweepOutcome outcome, std::optional<std::int64_t> id, int frames) const;

  CWnd& window_;
  const std::chrono::milliseconds every_;
  const unsigned sweeps_;
  const bool endsProgram_;
  std::function<void()> startSweep_;
  std::string caption_;                                // the window's caption before the schedule began
  unsigned started_ = 0;                               // sweeps started so far
  std::int64_t startedNs_ = 0;                         // when the running (or last) sweep started, wall clock
  std::chrono::steady_clock::time_point startedAt_{};  // the same, by the window's clock
  std::chrono::steady_clock::time_point due_{};        // when the next sweep starts, by the window's clock
  std::int64_t endedNs_ = 0;                           // when it was over, wall clock
  bool owns_ = false;
  bool awaitingPort_ = false;
  bool finished_ = false;
};
