// A sensor: its number 0..29, its character '0'..'9', 'A'..'T' (the device's protocol, the
// history's `sensor` column, the lab's requests) and its text as shown and stored.
#pragma once

#include <string_view>

constexpr int kSensorCount = 30;  // sensors 0..29, characters '0'..'9' and 'A'..'T'

constexpr bool IsSensorNumber(int n) { return n >= 0 && n < kSensorCount; }

constexpr char SensorChar(int s) { return static_cast<char>(s < 10 ? '0' + s : 'A' + (s - 10)); }

// The sensor a character names, or -1: upper case only, as the device and the history say it.
constexpr int SensorFromChar(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c < 'A' + (kSensorCount - 10)) return c - 'A' + 10;
  return -1;
}

// The sensor a text names ("0".."9", "A".."T": one character), or -1.
int SensorFromText(std::string_view text);

// The one-character text of a sensor's character, "?" for a character that names none.
std::string_view SensorText(char c);
