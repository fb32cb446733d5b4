/*
 * Checks a sweep's stored frames against the unbroken run of sensors from 0 that a complete sweep
 * holds, returning the first break as a sentence.
 */
#include "history/SweepWhole.h"

#include "vocabulary/Sensor.h"

std::optional<std::string> SweepRowsMissing(std::int64_t sweep, const SweepFrames& frames) {
  const std::string which = "sweep " + std::to_string(sweep);
  if (frames.frames.empty()) return which + " is not all kept (no frame is left of it)";
  if (frames.frames.size() > static_cast<std::size_t>(kSensorCount))
    return which + " holds more frames than a sweep asks for";
  for (std::size_t i = 0; i < frames.frames.size(); ++i) {
    // Frame i must carry the i-th sensor's character; the first mismatch names the sensor expected
    // there.
    const char sensor = SensorChar(static_cast<int>(i));
    if (frames.frames[i].first != sensor)
      return which + " is not all kept (its frame of sensor " + sensor + " is gone)";
  }
  return std::nullopt;
}
