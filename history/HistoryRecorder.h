// The acquisition's one door to the history: each handler tells it, in one call, what
// happened to the request or the sweep it handles, and the recorder turns that into records
// for the writer. It keeps the request that waits for its answer and the sweep that runs, so
// that a row gets its outcome whichever way the wait ends.
//
// Window thread only. Nothing here waits for the disk, except SweepEnded, which returns once
// the sweep's rows and outcome are committed, so that its end is reported after that.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "history/ExchangeClock.h"
#include "history/HistoryRecords.h"

class HistoryWriter;

class HistoryRecorder {
 public:
  // `file` is the history's path, for the words of a failure.
  HistoryRecorder(std::unique_ptr<HistoryWriter> writer, std::string file, std::string host, std::string version);
  // The end of the program: a request that still waits is `ended`, a sweep that runs `cut`;
  // everything is committed before this returns.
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
  // The running sweep ended; returns the id the history gave it once it is committed, nullopt
  // when no sweep ran or the history is not kept.
  std::optional<std::int64_t> SweepEnded(SweepOutcome outcome);
  bool InSweep() const { return sweep_ != 0; }

  // Whether the writer has given up, and why, in the words of the box.
  bool Failed() const;
  std::string FailureText() const;

  HistoryWriter& Writer() { return *writer_; }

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
  ExchangeClock clock_;  // the request's and the frame's times
  // Every device a request went to, kept until the writer has ended: the records point at them.
  std::vector<std::shared_ptr<const std::string>> devices_;
  std::uint64_t sweep_ = 0;  // the running sweep's number, 0: none
  std::uint64_t sweeps_ = 0;
};

// The box's words when a history cannot be kept.
std::string HistoryNotKeptText(const std::string& file, const std::string& reason);
