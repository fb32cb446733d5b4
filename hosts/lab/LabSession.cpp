#include "hosts/lab/LabSession.h"

LabSession::LabSession(const std::optional<LabSettings>& settings, SensorRequestTarget& requests, Show show) {
  if (!settings) return;
  Lab::Hooks hooks;
  hooks.stateChanged = show;
  // A sensor's request is recorded with the trigger `mqtt`; the requests of a sweep the broker
  // started are the sweep's, as those of a sweep started by a click.
  hooks.request = [&requests](const LabRequest& request) {
    return requests.RequestFrom(request.port, request.sensor, Trigger::Mqtt);
  };
  std::string error;
  lab_ = Lab::Start(settings->options, settings->historyPath, std::move(hooks), &error, settings->tuning,
                    settings->commits.get());
  if (!lab_ && show) show(LabState{false, error, 0});
}

LabSession::~LabSession() = default;

std::optional<LabState> LabSession::State() const {
  if (!lab_) return std::nullopt;
  return lab_->State();
}

std::string LabStateText(const LabState& state) {
  return state.connected ? "connected" : "not connected: " + state.reason;
}

std::string LabDroppedText(std::int64_t exchanges) {
  return std::to_string(exchanges) + " exchanges dropped unsent: the history's limit";
}
