/*
 * Turns the history window's typed sensor and time fields into filter values.
 */
#include "hosts/qt/HistoryFields.h"

#include "vocabulary/Sensor.h"
#include "vocabulary/TimeText.h"

std::string SensorsIn(const QString& text) {
  std::string sensors;
  for (const QChar c : text) {
    const char upper = static_cast<char>(c.toUpper().toLatin1());
    if (SensorFromChar(upper) >= 0 && sensors.find(upper) == std::string::npos) sensors += upper;
  }
  return sensors;
}

std::optional<std::int64_t> TimeIn(const QString& text, bool* valid) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const auto time = ParseIsoTime(trimmed.toStdString());
  // Only ever sets `valid` to false, so one flag started true can gather failures from both time
  // fields.
  if (!time) *valid = false;
  return time;
}
