/*
 * Turns one-character texts and characters into sensor numbers and back, via one table.
 */
#include "vocabulary/Sensor.h"

namespace {

constexpr char kSensorChars[] = "0123456789ABCDEFGHIJKLMNOPQRST";
static_assert(sizeof kSensorChars - 1 == kSensorCount);

}  // namespace

int SensorFromText(std::string_view text) { return text.size() == 1 ? SensorFromChar(text[0]) : -1; }

std::string_view SensorText(char c) {
  const int sensor = SensorFromChar(c);
  // Views one table character, so nothing is allocated.
  return sensor < 0 ? std::string_view("?") : std::string_view(&kSensorChars[sensor], 1);
}
