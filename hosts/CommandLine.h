// The program's command line.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/lab/LabOptions.h"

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
  // --mqtt URL with --bench, --mqtt-ca and --mqtt-commands; the password is read later, from
  // its file.
  std::optional<LabOptions> lab;
  std::optional<std::string> historyPath;
};

struct ParsedCommandLine {
  CommandLine options;
  std::string error;  // one line naming the bad argument; empty when all is well
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText(const std::string& program);
