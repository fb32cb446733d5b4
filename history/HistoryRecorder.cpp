#include "history/HistoryRecorder.h"

#include <utility>

#include "history/HistoryTime.h"
#include "history/HistoryWriter.h"

namespace {

char SensorCharacter(int sensor) { return static_cast<char>(sensor < 10 ? '0' + sensor : 'A' + (sensor - 10)); }

}  // namespace

HistoryRecorder::HistoryRecorder(std::unique_ptr<HistoryWriter> writer, std::string file, std::string host,
                                 std::string version)
    : writer_(std::move(writer)), file_(std::move(file)) {
  writer_->Hand(SessionStartRecord{WallClockNs(), std::move(host), std::move(version)});
}

HistoryRecorder::~HistoryRecorder() {
  if (wait_ == Wait::Waiting) Finish(ExchangeOutcome::Ended);
  if (sweep_ != 0) writer_->Hand(SweepEndRecord{std::exchange(sweep_, 0), WallClockNs(), SweepOutcome::Cut});
  writer_->Hand(SessionEndRecord{WallClockNs()});
  writer_.reset();  // commits what is queued
}

void HistoryRecorder::Requested(int sensor, Trigger trigger, const PortOfRequest& port) {
  if (wait_ == Wait::Waiting) Finish(ExchangeOutcome::Superseded);
  pending_.sweep = sweep_;
  pending_.requestedNs = clock_.Requested();
  pending_.storedNs = 0;
  pending_.port = port.number;
  pending_.device = KeepDevice(port.device);
  pending_.sensor = SensorCharacter(sensor);
  pending_.trigger = trigger;
  wait_ = Wait::Waiting;
}

// A port keeps its device while it is open, so this is mostly the one kept last.
const std::string* HistoryRecorder::KeepDevice(const std::shared_ptr<const std::string>& device) {
  if (!device) return nullptr;
  if (devices_.empty() || (devices_.back() != device && *devices_.back() != *device)) devices_.push_back(device);
  return devices_.back().get();
}

void HistoryRecorder::FrameStored(const std::uint8_t* bytes, std::size_t length) {
  if (wait_ == Wait::None) return;
  pending_.storedNs = clock_.Stored();
  // The row belongs to the sweep whose file the frame goes into: the one that runs now.
  pending_.sweep = sweep_;
  Finish(ExchangeOutcome::Frame, {bytes, length});
}

void HistoryRecorder::TimedOut() {
  if (wait_ != Wait::Waiting) return;
  pending_.outcome = ExchangeOutcome::Timeout;
  pending_.storedNs = 0;
  writer_->Hand(pending_, {});
  wait_ = Wait::TimedOut;  // a late answer is still taken, as a row of its own
}

void HistoryRecorder::PortGone() {
  if (wait_ == Wait::Waiting) Finish(ExchangeOutcome::PortGone);
  wait_ = Wait::None;
}

void HistoryRecorder::Finish(ExchangeOutcome outcome, std::span<const std::uint8_t> frame) {
  pending_.outcome = outcome;
  if (outcome != ExchangeOutcome::Frame) pending_.storedNs = 0;
  writer_->Hand(pending_, frame);
  wait_ = Wait::None;
}

void HistoryRecorder::SweepStarted(std::uint8_t port) {
  if (sweep_ != 0) SweepEnded(SweepOutcome::Cut);
  sweep_ = ++sweeps_;
  writer_->Hand(SweepStartRecord{sweep_, port, WallClockNs()});
}

std::optional<std::int64_t> HistoryRecorder::SweepEnded(SweepOutcome outcome) {
  if (sweep_ == 0) return std::nullopt;
  const std::uint64_t sweep = std::exchange(sweep_, 0);
  writer_->Hand(SweepEndRecord{sweep, WallClockNs(), outcome});
  return writer_->CommitAndWait(sweep);
}

bool HistoryRecorder::Failed() const { return writer_->Failed(); }

std::string HistoryRecorder::FailureText() const { return HistoryNotKeptText(file_, writer_->FailureReason()); }

std::string HistoryNotKeptText(const std::string& file, const std::string& reason) {
  return "History is not kept: " + file + ": " + reason;
}
