/*
 * Passes each acquisition event to every listener, in the order Listen registered them. SweepEnded
 * first collects the reports that listeners return. It then wraps them, with the dialog's box,
 * into one report and offers it to the listeners' CommitSweep. If no listener takes it, the report
 * runs at once with no id. Once Ending has been called, the box never shows.
 */
#include "app/AcquisitionEvents.h"

#include <utility>

void AcquisitionEvents::Listen(AcquisitionObserver& listener) { listeners_.push_back(&listener); }

void AcquisitionEvents::RequestSent(int sensor, Trigger trigger) {
  for (AcquisitionObserver* listener : listeners_) listener->RequestSent(sensor, trigger);
}

void AcquisitionEvents::FrameStored(const std::uint8_t* bytes, std::size_t length) {
  for (AcquisitionObserver* listener : listeners_) listener->FrameStored(bytes, length);
}

void AcquisitionEvents::TimedOut() {
  for (AcquisitionObserver* listener : listeners_) listener->TimedOut();
}

void AcquisitionEvents::SweepStarted() {
  for (AcquisitionObserver* listener : listeners_) listener->SweepStarted();
}

void AcquisitionEvents::SweepEnded(const SweepEnd& end, std::function<void()> box) {
  std::vector<SweepReport> reports;
  for (AcquisitionObserver* listener : listeners_) {
    if (SweepReport report = listener->SweepEnded(end)) reports.push_back(std::move(report));
  }
  // The box shows only when no listener returned a report, `box` is non-null and Ending has not
  // been called. The lambda captures `this`, so it must not outlive these events.
  SweepReport report = [this, reports = std::move(reports), box = std::move(box)](std::optional<std::int64_t> id) {
    for (const SweepReport& each : reports) each(id);
    if (reports.empty() && box && !ending_) box();
  };
  for (AcquisitionObserver* listener : listeners_) {
    // The first listener that accepts gets the report, and the listeners after it are not asked.
    if (listener->CommitSweep(end.outcome, report)) return;
  }
  report(std::nullopt);
}

void AcquisitionEvents::PortGone() {
  for (AcquisitionObserver* listener : listeners_) listener->PortGone();
}

void AcquisitionEvents::PortBack() {
  for (AcquisitionObserver* listener : listeners_) listener->PortBack();
}

void AcquisitionEvents::Ending() {
  ending_ = true;
  for (AcquisitionObserver* listener : listeners_) listener->Ending();
}
