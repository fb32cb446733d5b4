#include "history/SweepWhole.h"

#include <string_view>

namespace {

constexpr std::string_view kSensors = "0123456789ABCDEFGHIJKLMNOPQRST";

}  // namespace

std::optional<std::string> SweepRowsMissing(std::int64_t sweep, const SweepFrames& frames) {
  const std::string which = "sweep " + std::to_string(sweep);
  if (frames.frames.empty()) return which + " is not all kept (no frame is left of it)";
  if (frames.frames.size() > kSensors.size()) return which + " holds more frames than a sweep asks for";
  for (std::size_t i = 0; i < frames.frames.size(); ++i) {
    if (frames.frames[i].first != kSensors[i])
      return which + " is not all kept (its frame of sensor " + kSensors[i] + " is gone)";
  }
  return std::nullopt;
}
