// The history as a listener of acquisition: owns the recorder (none when the history is not
// kept, or has failed) and tells it each event with the port and device it concerns.
//
// Window thread only. The writer's thread only posts to the window (WM_HISTORY_FAILED,
// WM_HISTORY_COMMITTED); the handlers of those messages call TakeFailure and OnCommitted.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/AcquisitionObserver.h"
#include "history/HistoryRecords.h"
#include "platform/window/Message.h"

// Posted by the history's writer when it gives up (a full disk, a damaged file).
constexpr UINT WM_HISTORY_FAILED = WM_USER + 1010;
// Posted by the history's writer when it committed a sweep's end: the end is reported now.
constexpr UINT WM_HISTORY_COMMITTED = WM_USER + 1012;

class HistoryRecorder;
class MessageQueue;
class PortSession;
struct Settings;

class HistoryListener : public AcquisitionObserver {
 public:
  // Both outlive the listener; the port options in `settings` may change meanwhile.
  HistoryListener(const PortSession& session, const Settings& settings);
  ~HistoryListener();
  HistoryListener(const HistoryListener&) = delete;
  HistoryListener& operator=(const HistoryListener&) = delete;

  // Opens the history the settings ask for, its writer posting to `window` through `queue`;
  // the box's words when it cannot be kept, empty otherwise.
  std::string Start(MessageQueue& queue, HWND window);
  // In place of the history Start opens (null: none).
  void Use(std::unique_ptr<HistoryRecorder> recorder);
  // The writer gave up: the history ends, and its failure in the box's words is returned, once.
  std::optional<std::string> TakeFailure();
  // The writer committed: the reports of the sweeps it committed are called.
  void OnCommitted();

  void RequestSent(int sensor, Trigger trigger) override;
  void FrameStored(const std::uint8_t* bytes, std::size_t length) override;
  void TimedOut() override;
  void SweepStarted() override;
  bool CommitSweep(SweepOutcome outcome, SweepReport report) override;
  void PortGone() override;
  // What is queued is committed, within the recorder's bound; what was not is said on standard
  // error, in one line.
  void Ending() override;

 private:
  void End();
  // The port the next request goes to, and the device its name stands for.
  PortOfRequest Port();

  const PortSession& session_;
  const Settings& settings_;
  std::unique_ptr<HistoryRecorder> recorder_;
  // The device of the port a request went to last, looked up once per opened port.
  const void* port_ = nullptr;
  std::shared_ptr<const std::string> device_;
};
