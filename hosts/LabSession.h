// The lab while the main window runs: started by the host once its Runtime exists, ended
// before it goes. The window thread's part of the lab is done here as the operator would do
// it: a request from the broker is a click on the main window, and the broker's state is
// shown the host's way (a line headless, the caption in the window).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lab/Lab.h"

// What the command line asked for; main sets it before a host runs. No options: no lab.
void ConfigureLab(std::optional<LabOptions> options, std::string historyPath, Lab::Tuning tuning = {});

class LabSession {
 public:
  using Show = std::function<void(const LabState&)>;
  // Starts the configured lab, if any; a lab that cannot start is shown as not connected.
  explicit LabSession(Show show);
  ~LabSession();
  LabSession(const LabSession&) = delete;
  LabSession& operator=(const LabSession&) = delete;

 private:
  std::unique_ptr<Lab> lab_;
};

// Clicks the sensor's button, or "All sensor", of the main window, when the request names the
// port the window works with; false (nothing done) otherwise, or when there is no main window.
bool RequestAsAClick(const LabRequest& request);

// "connected", or "not connected: REASON".
std::string LabStateText(const LabState& state);
// "N exchanges dropped unsent: the history's limit".
std::string LabDroppedText(std::int64_t exchanges);
