// Sensors by number, character, button, count label and sensor-list entry: the one place that
// knows how they map onto each other.
#pragma once

#include <cstdint>

#include "vocabulary/Sensor.h"

constexpr int kRowLength = 255;         // a frame row: position 0 the length, 1..254 the samples
constexpr int kSensorListEntries = 31;  // "SENSOR 0".."SENSOR T" and "SENSOR Z", which names none

// Buttons 0 to O have the ids 1010..1034; P to T continue at 1044..1048, after the first six
// count labels.
constexpr int kFirstButtonRun = 25;  // sensors whose buttons have the ids from 1010 on
constexpr int kFirstButtonId = 1010;
constexpr int kSecondButtonId = 1044;

constexpr int SensorButtonId(int s) {
  return s < kFirstButtonRun ? kFirstButtonId + s : kSecondButtonId + (s - kFirstButtonRun);
}

// Count labels 0 to 5 have the ids 1038..1043; from sensor 6 on they continue at 1049, after
// the ids of buttons P to T.
constexpr int CountLabelId(int s) { return s <= 5 ? 1038 + s : 1043 + s; }

// The sensor a button id stands for, or -1.
constexpr int SensorOfButton(int id) {
  if (id >= SensorButtonId(0) && id <= SensorButtonId(kFirstButtonRun - 1)) return id - kFirstButtonId;
  if (id >= SensorButtonId(kFirstButtonRun) && id <= SensorButtonId(kSensorCount - 1))
    return id - kSecondButtonId + kFirstButtonRun;
  return -1;
}

// The sensor a released key requests, or -1: the digit keys (48..57) and keypad keys
// (96..105) for 0..9, the letter keys A..T (65..84) for 10..29, whatever the shift state.
constexpr int SensorOfKey(unsigned key) {
  if (key >= '0' && key <= '9') return static_cast<int>(key) - '0';
  if (key >= 96 && key <= 105) return static_cast<int>(key) - 96;
  if (key >= 'A' && key <= 'Z') return SensorFromChar(static_cast<char>(key));
  return -1;
}
