// The acquisition's one door to the history: each handler tells it, in one call, what
// happened to the request or the sweep it handles, and the recorder turns that into records
// for the writer. It keeps the request that waits for its answer and the sweep that runs, so
// that a row gets its outcome whichever way the wait ends.
//
// Window thread only. Nothing here waits for the disk but End: a sweep's end is reported (its
// box, its `sweep:` line) by a call made once its rows and outcome are committed, when the
// window thread hears from the writer (OnCommitted).
//
// Times: a request's by the wall clock; its frame's is the request's plus the time between
// them by `clock` (the window thread's monotonic clock), so that a wall clock set meanwhile
// never puts a frame before its request.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/HistoryRecords.h"
#include "platform/process/Clock.h"

class HistoryWriter;

// What the end of a history could not commit: said as `history: N exchanges not kept: REASON`.
struct HistoryLoss {
  std::uint64_t exchanges = 0;
  std::string reason;
};
std::string HistoryLossLine(const HistoryLoss& loss);

class HistoryRecorder {
 public:
  // The id the history gave a sweep once it is committed; nullopt when the history is not kept.
  using SweepReport = std::function<void(std::optional<std::int64_t> id)>;

  // `file` is the history's path, for the words of a failure; `clock` (the steady clock when
  // null) must outlive the recorder.
  HistoryRecorder(std::unique_ptr<HistoryWriter> writer, std::string file, std::string host, std::string version,
                  const Clock* clock = nullptr);
  // Ends as End() does, if it has not.
  ~HistoryRecorder();
  HistoryRecorder(const HistoryRecorder&) = delete;
  HistoryRecorder& operator=(const HistoryRecorder&) = delete;

  // A request for `sensor` (0..29) went out. One that still waited is superseded by it.
  void Requested(int sensor, Trigger trigger, const PortOfRequest& port);
  // The intake stored `length` bytes for the request (also after its time-out).
  void FrameStored(const std::uint8_t* bytes, std::size_t length);
  void TimedOut();
  // The port went away: a request that waits is `port-gone`.
  void PortGone();

  // A sweep starts (a running one is cut by it).
  void SweepStarted(std::uint8_t port);
  // The running sweep ended: `report` is called once its rows are committed (from
  // OnCommitted or End), at once when no sweep ran.
  void SweepEnded(SweepOutcome outcome, SweepReport report);
  // The writer said that it committed (its `onCommitted`, posted to the window thread): the
  // reports of the sweeps it committed are called, in order. Touches nothing of the recorder's
  // after the first report is called, so a report may end the recorder.
  void OnCommitted();

  // The end of the program: a request that still waits is `ended`, a sweep that runs `cut`;
  // what is queued is committed, waiting at most kHistoryEndBound for a history that another
  // program holds; the sweeps' reports are called; what could not be committed is returned.
  // Once only: later calls return the same.
  HistoryLoss End();

  // Whether the writer has given up, and why, in the words of the box.
  bool Failed() const;
  std::string FailureText() const;

 private:
  // Hands the pending request's row; `frame` holds the bytes stored for it, if any.
  void Finish(ExchangeOutcome outcome, std::span<const std::uint8_t> frame = {});
  const std::string* KeepDevice(const std::shared_ptr<const std::string>& device);

  std::unique_ptr<HistoryWriter> writer_;
  std::string file_;
  // The request whose row is not written yet, or whose time-out is written but whose late
  // answer the intake may still take. Its bytes are never kept here: they go from the intake
  // straight to the writer's queue.
  enum class Wait { None, Waiting, TimedOut };
  Wait wait_ = Wait::None;
  ExchangeRecord pending_{};
  const Clock& clock_;
  Clock::time_point requestedAt_{};  // pending_'s request, by clock_
  // Every device a request went to, kept until the writer has ended: the records point at them.
  std::vector<std::shared_ptr<const std::string>> devices_;
  std::uint64_t sweep_ = 0;  // the running sweep's number, 0: none
  std::uint64_t sweeps_ = 0;
  struct Awaited {
    std::uint64_t sweep;
    SweepReport report;
  };
  std::deque<Awaited> awaited_;  // ended sweeps whose commit is not heard of yet, in order
  std::optional<HistoryLoss> end_;
};

// The box's words when a history cannot be kept.
std::string HistoryNotKeptText(const std::string& file, const std::string& reason);
