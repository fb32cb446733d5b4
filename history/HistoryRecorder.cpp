/*
 * Turns the acquisition's events into records handed to the writer, keeping one pending request
 * and one running sweep so that each ends with a row whichever way it ends. A request's row is
 * handed when its frame is stored, when it is superseded, cut by the port or the end, or at its
 * time-out. After a time-out, a late frame adds a second row. Sweep reports wait in awaited_ until
 * the writer's commit list names their sweep, or until End.
 */
#include "history/HistoryRecorder.h"

#include <algorithm>
#include <utility>

#include "history/HistoryTime.h"
#include "history/HistoryWriter.h"
#include "vocabulary/Sensor.h"

namespace {

// Built on first use and kept to the program's end, so it outlives any recorder that falls back on
// it.
const Clock& SteadyClock() {
  static RealClock clock;
  return clock;
}

}  // namespace

HistoryRecorder::HistoryRecorder(std::unique_ptr<HistoryWriter> writer, std::string file, std::string host,
                                 std::string version, const Clock* clock)
    : writer_(std::move(writer)), file_(std::move(file)), clock_(clock ? *clock : SteadyClock()) {
  // Handed in the constructor, so the session's start precedes every other record.
  writer_->Hand(SessionStartRecord{WallClockNs(), std::move(host), std::move(version)});
}

HistoryRecorder::~HistoryRecorder() { End(); }

HistoryLoss HistoryRecorder::End() {
  // End runs once; a later call, such as the destructor's after an explicit End, returns the
  // stored loss.
  if (end_) return *end_;
  if (wait_ == Wait::Waiting) Finish(ExchangeOutcome::Ended);
  if (sweep_ != 0) {
    const std::uint64_t sweep = std::exchange(sweep_, 0);
    writer_->Hand(SweepEndRecord{sweep, WallClockNs(), SweepOutcome::Cut});
  }
  writer_->Hand(SessionEndRecord{WallClockNs()});
  const HistoryWriter::Loss loss = writer_->End(kHistoryEndBound);
  end_ = HistoryLoss{loss.exchanges, loss.reason};
  // Copied before OnCommitted, since a report it calls may destroy the recorder.
  const HistoryLoss result = *end_;
  OnCommitted();
  return result;
}

void HistoryRecorder::OnCommitted() {
  // Reports are gathered first and called last, so nothing of the recorder is touched once one
  // runs.
  std::vector<std::pair<SweepReport, std::optional<std::int64_t>>> due;
  for (const HistoryWriter::Committed& committed : writer_->TakeCommitted()) {
    const auto awaited =
        std::find_if(awaited_.begin(), awaited_.end(), [&](const Awaited& a) { return a.sweep == committed.sweep; });
    // Commits of sweeps that ended without a report have nothing waiting and are skipped.
    if (awaited == awaited_.end()) continue;
    due.emplace_back(std::move(awaited->report), committed.id);
    awaited_.erase(awaited);
  }
  // After the end nothing more will be committed.
  if (end_) {
    for (Awaited& awaited : awaited_) due.emplace_back(std::move(awaited.report), std::nullopt);
    awaited_.clear();
  }
  for (auto& [report, id] : due) report(id);
}

void HistoryRecorder::Requested(int sensor, Trigger trigger, const PortOfRequest& port) {
  // A request that timed out is not handed again, because its row is already written.
  if (wait_ == Wait::Waiting) Finish(ExchangeOutcome::Superseded);
  pending_.sweep = sweep_;
  pending_.requestedNs = WallClockNs();
  requestedAt_ = clock_.Now();
  pending_.storedNs = 0;
  pending_.port = port.number;
  pending_.device = KeepDevice(port.device);
  pending_.sensor = SensorChar(sensor);
  pending_.trigger = trigger;
  wait_ = Wait::Waiting;
}

// A port keeps its device while it is open, so this is mostly the one kept last.
const std::string* HistoryRecorder::KeepDevice(const std::shared_ptr<const std::string>& device) {
  if (!device) return nullptr;
  // Only the last kept device is compared, by pointer and then by text. The returned pointer stays
  // valid because devices_ keeps the string alive.
  if (devices_.empty() || (devices_.back() != device && *devices_.back() != *device)) devices_.push_back(device);
  return devices_.back().get();
}

void HistoryRecorder::FrameStored(const std::uint8_t* bytes, std::size_t length) {
  if (wait_ == Wait::None) return;
  // Wall-clock request time plus monotonic elapsed time: requested at 1000 ns and stored 250 ns
  // later gives 1250, even if the wall clock moved meanwhile.
  pending_.storedNs =
      pending_.requestedNs + std::chrono::duration_cast<std::chrono::nanoseconds>(clock_.Now() - requestedAt_).count();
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
  // Also clears a timed-out wait, so a frame arriving after the port is gone adds no row.
  wait_ = Wait::None;
}

void HistoryRecorder::Finish(ExchangeOutcome outcome, std::span<const std::uint8_t> frame) {
  pending_.outcome = outcome;
  if (outcome != ExchangeOutcome::Frame) pending_.storedNs = 0;
  writer_->Hand(pending_, frame);
  wait_ = Wait::None;
}

void HistoryRecorder::SweepStarted(std::uint8_t port) {
  // A running sweep is cut without a report.
  if (sweep_ != 0) SweepEnded(SweepOutcome::Cut, nullptr);
  // Numbers start at 1, keeping 0 for no sweep.
  sweep_ = ++sweeps_;
  writer_->Hand(SweepStartRecord{sweep_, port, WallClockNs()});
}

void HistoryRecorder::SweepEnded(SweepOutcome outcome, SweepReport report) {
  if (sweep_ == 0) {
    // With no sweep running there is nothing to commit, so the report hears nullopt at once.
    if (report) report(std::nullopt);
    return;
  }
  const std::uint64_t sweep = std::exchange(sweep_, 0);
  writer_->Hand(SweepEndRecord{sweep, WallClockNs(), outcome});
  // Only a sweep ended with a report is awaited and flushed.
  if (!report) return;
  awaited_.push_back({sweep, std::move(report)});
  writer_->Flush(sweep);
}

bool HistoryRecorder::Failed() const { return writer_->Failed(); }

std::string HistoryRecorder::FailureText() const { return HistoryNotKeptText(file_, writer_->FailureReason()); }

std::string HistoryLossLine(const HistoryLoss& loss) {
  return "history: " + std::to_string(loss.exchanges) + " exchanges not kept: " + loss.reason;
}

std::string HistoryNotKeptText(const std::string& file, const std::string& reason) {
  return "History is not kept: " + file + ": " + reason;
}
