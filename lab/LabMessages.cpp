/*
 * Builds the MQTT topics and one-line JSON payloads the lab publishes, and turns a message on a
 * request topic back into a request. Every topic starts with "velnor/" and the bench's name.
 * Payloads are ordered_json objects dumped by Compact, so keys keep the order they were set in,
 * and absent times or values become null. ParseRequest checks a topic against the same prefix and
 * suffix that RequestFilter subscribes to. It then reads the payload as either the word sweep or
 * one sensor's text.
 */
#include "lab/LabMessages.h"

#include <nlohmann/json.hpp>

#include "vocabulary/ComName.h"
#include "vocabulary/Sensor.h"
#include "vocabulary/TimeText.h"

namespace {

// One line, keys as set; a text that is not UTF-8 (a device's odd name) is kept with U+FFFD.
std::string Compact(const nlohmann::ordered_json& payload) {
  // Indent -1 gives the one-line form, and false leaves non-ASCII characters as they are rather
  // than escaping them.
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json TimeOrNull(const std::optional<std::int64_t>& ns) {
  return ns ? nlohmann::json(UtcText(*ns)) : nlohmann::json(nullptr);
}

std::string LowerHex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High nibble first: a byte 0x3C becomes "3c", so every byte gives exactly two digits.
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

}  // namespace

std::string StatusTopic(const std::string& bench) { return "velnor/" + bench + "/status"; }
std::string ExchangeTopic(const std::string& bench, const std::string& port) {
  return "velnor/" + bench + "/" + port + "/exchange";
}
std::string SweepTopic(const std::string& bench, const std::string& port) {
  return "velnor/" + bench + "/" + port + "/sweep";
}
std::string RequestFilter(const std::string& bench) { return "velnor/" + bench + "/+/request"; }

std::string ExchangePayload(const ExchangeRow& row) {
  // Keys in the order the contract lists them.
  nlohmann::ordered_json payload;
  payload["id"] = row.id;
  payload["requested"] = UtcText(row.requestedNs);
  payload["stored"] = TimeOrNull(row.storedNs);
  payload["device"] = row.device;
  payload["sensor"] = std::string(1, row.sensor);
  payload["trigger"] = row.trigger;
  payload["sweep"] = row.sweep ? nlohmann::json(*row.sweep) : nlohmann::json(nullptr);
  payload["outcome"] = row.outcome;
  // An empty frame and a row with no frame both become null.
  payload["frame"] = !row.frame.empty() ? nlohmann::json(LowerHex(row.frame)) : nlohmann::json(nullptr);
  return Compact(payload);
}

std::string SweepPayload(const LabSweep& row) {
  nlohmann::ordered_json payload;
  payload["id"] = row.id;
  payload["started"] = UtcText(row.startedNs);
  payload["ended"] = TimeOrNull(row.endedNs);
  payload["outcome"] = row.outcome;
  payload["frames"] = row.frames;
  return Compact(payload);
}

std::optional<LabRequest> ParseRequest(const std::string& bench, const std::string& topic, const std::string& payload) {
  const std::string prefix = "velnor/" + bench + "/";
  const std::string suffix = "/request";
  // The length test keeps at least one byte between prefix and suffix. With bench "b", the topic
  // "velnor/b/request" matches both at once through their shared '/', and the port's length would
  // come out as -1.
  if (topic.size() <= prefix.size() + suffix.size() || !topic.starts_with(prefix) || !topic.ends_with(suffix))
    return std::nullopt;
  const auto port =
      ComName::Parse(std::string_view(topic).substr(prefix.size(), topic.size() - prefix.size() - suffix.size()));
  if (!port) return std::nullopt;
  LabRequest request;
  request.port = port->Number();
  // A sweep keeps sensor at its default -1.
  if (payload == "sweep") return request;
  const int sensor = SensorFromText(payload);
  if (sensor < 0) return std::nullopt;
  request.sensor = sensor;
  return request;
}
