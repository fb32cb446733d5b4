/*
 * Converts signed nanoseconds since the Unix epoch to text and back. Writing floors to
 * milliseconds and seconds, so times before 1970 keep a positive fraction, and gmtime_r or
 * localtime_r split the seconds into fields. Reading moves one cursor through the text, checks
 * every field, then gives a zoneless time to mktime and a zoned one to timegm less its offset.
 * Out-of-range results saturate.
 */
#include "vocabulary/TimeText.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

namespace {

// Floor division, so that times before 1970 format as well.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

namespace {

enum class Zone { Utc, Local };

// "2026-12-12T14:03:00.120Z" in UTC, "2026-12-12 15:03:00.120" in local time.
std::string DateTimeText(std::int64_t ns, Zone zone) {
  // Example: ns = -1 gives ms = -1, seconds = -1 and milliseconds -1 - (-1000) = 999, so
  // 1969-12-31T23:59:59.999Z.
  const std::int64_t ms = FloorDiv(ns, 1'000'000);
  const std::time_t seconds = static_cast<std::time_t>(FloorDiv(ms, 1000));
  std::tm parts{};
  if (zone == Zone::Utc)
    gmtime_r(&seconds, &parts);
  else
    localtime_r(&seconds, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d%s", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, zone == Zone::Utc ? 'T' : ' ', parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(ms - FloorDiv(ms, 1000) * 1000), zone == Zone::Utc ? "Z" : "");
  return text;
}

}  // namespace

std::string UtcText(std::int64_t ns) { return DateTimeText(ns, Zone::Utc); }

std::string LocalText(std::int64_t ns) { return DateTimeText(ns, Zone::Local); }

std::string LocalClockText(std::int64_t ns) {
  const std::time_t seconds = static_cast<std::time_t>(FloorDiv(ns, 1'000'000'000));
  std::tm parts{};
  localtime_r(&seconds, &parts);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
  return text;
}

namespace {

// Seconds past these no longer fit the history's clock (signed 64-bit nanoseconds, 1677 to
// 2262): a time beyond them stands for the clock's earliest or latest.
constexpr std::int64_t kLatestSecond = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
constexpr std::int64_t kEarliestSecond = std::numeric_limits<std::int64_t>::min() / 1'000'000'000;

std::int64_t ClampedNs(std::int64_t seconds, std::int64_t fractionNs) {
  // Equality clamps too: the last second, 9223372036, plus a fraction above 854775807 ns would
  // pass the maximum.
  if (seconds >= kLatestSecond) return std::numeric_limits<std::int64_t>::max();
  // The earliest second still fits, because the fraction added to it is never negative.
  if (seconds < kEarliestSecond) return std::numeric_limits<std::int64_t>::min();
  return seconds * 1'000'000'000 + fractionNs;
}

}  // namespace

std::optional<std::int64_t> ParseIsoTime(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::size_t at = 0;
  // Reads exactly count digits at the shared cursor, so a one-digit month such as 2026-1-05 fails.
  auto digits = [&](int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i, ++at) {
      if (at >= text.size() || text[at] < '0' || text[at] > '9') return false;
      value = value * 10 + (text[at] - '0');
    }
    return true;
  };
  // Leaves the cursor where it was on a mismatch, so alternatives like 'T' or ' ' can be tried in
  // turn.
  auto take = [&](char c) {
    if (at < text.size() && text[at] == c) {
      ++at;
      return true;
    }
    return false;
  };
  if (!digits(4, year) || !take('-') || !digits(2, month) || !take('-') || !digits(2, day)) return std::nullopt;
  std::int64_t fractionNs = 0;
  if (take('T') || take(' ')) {
    if (!digits(2, hour) || !take(':') || !digits(2, minute)) return std::nullopt;
    if (take(':')) {
      if (!digits(2, second)) return std::nullopt;
      if (take('.') || take(',')) {
        // The first digit counts tenths of a second, each later one a tenth as much, so .5 gives
        // 500000000 ns; past the ninth digit scale is zero.
        std::int64_t scale = 100'000'000;
        std::size_t count = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
          fractionNs += (text[at] - '0') * scale;
          scale /= 10;
          ++at;
          ++count;
        }
        if (count == 0) return std::nullopt;
      }
    }
  }
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // Second 60 admits a leap second; date.ok() rejects days such as 2026-02-31.
  if (year < 1000 || !date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  std::int64_t seconds = 0;
  if (at == text.size()) {
    parts.tm_isdst = -1;  // local time, with or without summer time as it was then
    seconds = std::mktime(&parts);
  } else {
    std::int64_t offset = 0;
    if (take('Z')) {
      offset = 0;
    } else {
      const bool west = text[at] == '-';
      if (!take('+') && !take('-')) return std::nullopt;
      int zoneHours = 0, zoneMinutes = 0;
      if (!digits(2, zoneHours)) return std::nullopt;
      const bool colon = take(':');
      // Minutes are read after a colon or whenever text remains, so +01 alone passes while +01:
      // and +01x fail.
      if ((colon || at < text.size()) && !digits(2, zoneMinutes)) return std::nullopt;
      if (zoneHours > 23 || zoneMinutes > 59) return std::nullopt;
      offset = (zoneHours * 60 + zoneMinutes) * 60 * (west ? -1 : 1);
    }
    if (at != text.size()) return std::nullopt;
    // timegm reads the fields as UTC; subtracting the offset moves them to true UTC, so
    // 15:03+01:00 becomes 14:03Z.
    seconds = timegm(&parts) - offset;
  }
  return ClampedNs(seconds, fractionNs);
}
