// The lab's messages: topics and JSON payloads of exchanges, sweeps and the bench's status,
// made from the history's rows, and the requests the broker may send with --mqtt-commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/HistoryQueries.h"

// One row of `sweeps` with the number of frames stored in it.
struct LabSweep {
  std::int64_t id = 0;
  std::string port;
  std::int64_t startedNs = 0;
  std::optional<std::int64_t> endedNs;
  std::string outcome;
  std::int64_t frames = 0;
};

std::string StatusTopic(const std::string& bench);
std::string ExchangeTopic(const std::string& bench, const std::string& port);
std::string SweepTopic(const std::string& bench, const std::string& port);
// The filter that takes the requests of every port of the bench.
std::string RequestFilter(const std::string& bench);

std::string ExchangePayload(const ExchangeRow& row);
std::string SweepPayload(const LabSweep& row);

inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";

// A request the broker sent: a sensor (0..29) or a sweep, on one port.
struct LabRequest {
  int port = 1;     // the n of COMn
  int sensor = -1;  // -1: a sweep
};
// The request that `topic` and `payload` make, or nullopt for anything that is none: another
// topic, a payload other than one sensor's character or `sweep`.
std::optional<LabRequest> ParseRequest(const std::string& bench, const std::string& topic, const std::string& payload);
