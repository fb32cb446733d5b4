// The lab while the main window runs: started by the host once its Runtime exists, ended
// before it goes. The window thread's part of the lab is done here: a request from the broker
// goes to the main window through its one narrow call, and the broker's state is shown the
// host's way (a line headless, the caption in the window).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/SensorRequestTarget.h"
#include "history/HistoryCommits.h"
#include "lab/Lab.h"

// What the command line asked of the lab, made by the program's entry.
struct LabSettings {
  LabOptions options;
  std::string historyPath;  // the history the program keeps, which the lab publishes
  Lab::Tuning tuning;
  // What the program's own history writer tells of its commits.
  std::shared_ptr<HistoryCommits> commits;
};

class LabSession {
 public:
  using Show = std::function<void(const LabState&)>;
  // Starts the lab `settings` ask for (none: no lab), whose requests go to `requests`; a lab
  // that cannot start is shown as not connected.
  LabSession(const std::optional<LabSettings>& settings, SensorRequestTarget& requests, Show show);
  ~LabSession();
  LabSession(const LabSession&) = delete;
  LabSession& operator=(const LabSession&) = delete;

  // The broker's state, for the window's menu; nullopt when no lab runs.
  std::optional<LabState> State() const;

 private:
  std::unique_ptr<Lab> lab_;
};

// "connected", or "not connected: REASON".
std::string LabStateText(const LabState& state);
// "N exchanges dropped unsent: the history's limit".
std::string LabDroppedText(std::int64_t exchanges);
