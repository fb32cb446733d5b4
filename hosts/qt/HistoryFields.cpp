#include "hosts/qt/HistoryFields.h"

#include <QDateTime>

#include "app/Sensors.h"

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
  QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  if (!time.isValid()) {
    *valid = false;
    return std::nullopt;
  }
  return time.toMSecsSinceEpoch() * 1000000;
}
