// The words of `velnor history [--history FILE] sweeps | export ... FILE | sweep-file N FILE`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryQueries.h"

struct HistoryArguments {
  std::string path;        // --history FILE; empty: the default history
  std::string command;     // "sweeps", "export" or "sweep-file"
  ExchangeFilter filter;   // export's --sensor, --sweep, --since and --until
  std::int64_t sweep = 0;  // sweep-file's N
  std::string file;        // export's and sweep-file's FILE; "-" is standard output
};

struct ParsedHistoryArguments {
  HistoryArguments arguments;
  std::string error;  // one line naming the bad word; empty when all is well
};

ParsedHistoryArguments ParseHistoryArguments(const std::vector<std::string>& words);
