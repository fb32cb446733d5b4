#include "lab/LabMessages.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace {

// One line, keys as set; a text that is not UTF-8 (a device's odd name) is kept with U+FFFD.
std::string Compact(const nlohmann::ordered_json& payload) {
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json TimeOrNull(const std::optional<std::int64_t>& ns) {
  return ns ? nlohmann::json(UtcMilliseconds(*ns)) : nlohmann::json(nullptr);
}

std::string LowerHex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

// The sensor a request's character names ('0'..'9', 'A'..'T': 0..29), or -1.
int SensorOfRequest(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'T') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UtcMilliseconds(std::int64_t ns) {
  std::int64_t seconds = ns / 1'000'000'000;
  std::int64_t rest = ns % 1'000'000'000;
  if (rest < 0) {
    rest += 1'000'000'000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(rest / 1'000'000));
  return text;
}

std::string StatusTopic(const std::string& bench) { return "velnor/" + bench + "/status"; }
std::string ExchangeTopic(const std::string& bench, const std::string& port) {
  return "velnor/" + bench + "/" + port + "/exchange";
}
std::string SweepTopic(const std::string& bench, const std::string& port) {
  return "velnor/" + bench + "/" + port + "/sweep";
}
std::string RequestFilter(const std::string& bench) { return "velnor/" + bench + "/+/request"; }

std::string ExchangePayload(const ExchangeEntry& row) {
  // Keys in the order the contract lists them.
  nlohmann::ordered_json payload;
  payload["id"] = row.id;
  payload["requested"] = UtcMilliseconds(row.requestedNs);
  payload["stored"] = TimeOrNull(row.storedNs);
  payload["device"] = row.device;
  payload["sensor"] = std::string(1, row.sensor);
  payload["trigger"] = row.trigger;
  payload["sweep"] = row.sweep ? nlohmann::json(*row.sweep) : nlohmann::json(nullptr);
  payload["outcome"] = row.outcome;
  payload["frame"] = !row.frame.empty() ? nlohmann::json(LowerHex(row.frame)) : nlohmann::json(nullptr);
  return Compact(payload);
}

std::string SweepPayload(const LabSweep& row) {
  nlohmann::ordered_json payload;
  payload["id"] = row.id;
  payload["started"] = UtcMilliseconds(row.startedNs);
  payload["ended"] = TimeOrNull(row.endedNs);
  payload["outcome"] = row.outcome;
  payload["frames"] = row.frames;
  return Compact(payload);
}

std::optional<LabRequest> ParseRequest(const std::string& bench, const std::string& topic, const std::string& payload) {
  const std::string prefix = "velnor/" + bench + "/COM";
  const std::string suffix = "/request";
  if (topic.size() != prefix.size() + 1 + suffix.size() || !topic.starts_with(prefix) || !topic.ends_with(suffix))
    return std::nullopt;
  const char n = topic[prefix.size()];
  if (n < '1' || n > '8') return std::nullopt;
  LabRequest request;
  request.port = n - '0';
  if (payload == "sweep") return request;
  if (payload.size() != 1) return std::nullopt;
  const int sensor = SensorOfRequest(payload[0]);
  if (sensor < 0) return std::nullopt;
  request.sensor = sensor;
  return request;
}
