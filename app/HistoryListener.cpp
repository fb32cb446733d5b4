/*
 * Forwards each acquisition event to the HistoryRecorder when one is held, and ignores events
 * otherwise. Start opens the recorder with two callbacks that only post WM_HISTORY_FAILED or
 * WM_HISTORY_COMMITTED to the window. End runs from TakeFailure or Ending: it ends the recorder,
 * drops it and prints any lost exchanges to standard error. From then on every event is ignored.
 * Port looks up the device name once per opened port and shares that string with each request.
 */
#include "app/HistoryListener.h"

#include <iostream>
#include <utility>

#include "app/Settings.h"
#include "history/HistoryRecorder.h"
#include "platform/window/Runtime.h"
#include "serial/PortSession.h"

HistoryListener::HistoryListener(const PortSession& session, const Settings& settings)
    : session_(session), settings_(settings) {}

HistoryListener::~HistoryListener() = default;

std::string HistoryListener::Start(MessageQueue& queue, HWND window) {
  std::string failure;
  // OpenHistory fills `failure` when the history cannot be kept. The callbacks hold `queue` by
  // reference, so it must outlive the recorder.
  recorder_ = OpenHistory(
      settings_.history,
      [&queue, window] {
        queue.Post(MSG{window, WM_HISTORY_FAILED, 0, 0});
      },
      [&queue, window] {
        queue.Post(MSG{window, WM_HISTORY_COMMITTED, 0, 0});
      },
      queue.GetClock(), &failure);
  return failure;
}

void HistoryListener::Use(std::unique_ptr<HistoryRecorder> recorder) { recorder_ = std::move(recorder); }

// Said once, and the program goes on without the history.
std::optional<std::string> HistoryListener::TakeFailure() {
  if (!recorder_ || !recorder_->Failed()) return std::nullopt;
  std::string text = recorder_->FailureText();
  // Ending here makes a later call return nullopt, so a failure is reported only once.
  End();
  return text;
}

void HistoryListener::OnCommitted() {
  if (recorder_) recorder_->OnCommitted();
}

void HistoryListener::RequestSent(int sensor, Trigger trigger) {
  if (recorder_) recorder_->Requested(sensor, trigger, Port());
}

void HistoryListener::FrameStored(const std::uint8_t* bytes, std::size_t length) {
  if (recorder_) recorder_->FrameStored(bytes, length);
}

void HistoryListener::TimedOut() {
  if (recorder_) recorder_->TimedOut();
}

void HistoryListener::SweepStarted() {
  if (!recorder_) return;
  const bool open = session_.Port() != nullptr;
  // A closed port is recorded as port number 0.
  recorder_->SweepStarted(open ? static_cast<std::uint8_t>(session_.Settings()->com.Number()) : 0);
}

bool HistoryListener::CommitSweep(SweepOutcome outcome, SweepReport report) {
  if (!recorder_) return false;
  recorder_->SweepEnded(outcome, std::move(report));
  // Returning true takes the sweep's report, so no later listener is offered it and
  // AcquisitionEvents does not run it itself.
  return true;
}

void HistoryListener::PortGone() {
  if (recorder_) recorder_->PortGone();
}

void HistoryListener::Ending() { End(); }

void HistoryListener::End() {
  if (!recorder_) return;
  const HistoryLoss loss = recorder_->End();
  // After the reset, every later event is dropped. A line goes to standard error only when
  // exchanges were lost.
  recorder_.reset();
  if (loss.exchanges != 0) std::cerr << HistoryLossLine(loss) << std::endl;
}

// The path given with --port, or the identity the names table knows it by.
PortOfRequest HistoryListener::Port() {
  SerialPort* port = session_.Port();
  if (!port) return {};
  const ComName name = session_.Settings()->com;
  const auto number = static_cast<std::uint8_t>(name.Number());
  // The comparison is by address, so a port opened again at a new address is looked up anew.
  if (port_ != port) {
    port_ = port;
    std::string device = port->Path();
    for (const SerialPortNames::Entry& entry : settings_.names->Mapping().entries) {
      // The last matching entry that did not come from the command line wins; without one, the
      // port's path is kept.
      if (entry.name == name && !entry.fromCommandLine && entry.port) device = entry.port->identity;
    }
    device_ = std::make_shared<const std::string>(std::move(device));
  }
  return PortOfRequest{number, device_};
}
