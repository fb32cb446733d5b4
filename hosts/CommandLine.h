// The program's command line.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lab/LabOptions.h"

struct CommandLine {
  bool headless = false;
  std::optional<std::string> scriptPath;
  std::map<int, std::string> ports;  // COM number 1..8 -> device path
  bool simulate = false;
  bool fromMenu = false;  // work in the documents folder's "Velnor", as a start from the desktop's menu
  bool reconnect = false;
  bool listPorts = false;
  bool help = false;
  bool version = false;
  // The history of every exchange: --history FILE (empty: the default), --no-history,
  // --history-limit SIZE (0: the default).
  std::string historyPath;
  bool noHistory = false;
  std::uint64_t historyLimit = 0;
  // Sweeps on a schedule: --every DURATION (0: none) and --sweeps N (0: no end).
  std::chrono::seconds every{0};
  unsigned sweeps = 0;
  // `velnor history ...`: the words after "history", for the history command to read.
  bool historyCommand = false;
  std::vector<std::string> historyArguments;
  // --mqtt URL with --bench, --mqtt-ca and --mqtt-commands; the password is read later, from
  // its file.
  std::optional<LabOptions> lab;
};

struct ParsedCommandLine {
  CommandLine options;
  std::string error;  // one line naming the bad argument; empty when all is well
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText(const std::string& program);
