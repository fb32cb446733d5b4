// The sensor rules at the points where they change, both ways: number to character, button
// and count label, and character, button id and key back to the number.
#include <gtest/gtest.h>

#include "app/Sensors.h"

namespace {

TEST(Sensors, EachRuleAtItsBoundaries) {
  struct Case {
    int sensor;
    char character;
    int button;
    int label;
  };
  const Case cases[] = {
      {0, '0', 1010, 1038},  {5, '5', 1015, 1043},  {6, '6', 1016, 1049},  {9, '9', 1019, 1052},
      {10, 'A', 1020, 1053}, {24, 'O', 1034, 1067}, {25, 'P', 1044, 1068}, {29, 'T', 1048, 1072},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensor);
    EXPECT_TRUE(IsSensorNumber(c.sensor));
    EXPECT_EQ(SensorChar(c.sensor), c.character);
    EXPECT_EQ(SensorButtonId(c.sensor), c.button);
    EXPECT_EQ(CountLabelId(c.sensor), c.label);
    EXPECT_EQ(SensorFromChar(c.character), c.sensor);
    EXPECT_EQ(SensorOfButton(c.button), c.sensor);
    EXPECT_EQ(SensorOfKey(static_cast<unsigned char>(c.character)), c.sensor);
    if (c.sensor < 10) {
      EXPECT_EQ(SensorOfKey(96u + static_cast<unsigned>(c.sensor)), c.sensor) << "keypad";
    }
  }
}

TEST(Sensors, WhatNamesNoSensor) {
  for (int n : {-1, 30, 255}) EXPECT_FALSE(IsSensorNumber(n)) << n;
  for (char c : {'/', ':', '@', 'U', 'Z', 'a', 't', '\0'}) EXPECT_EQ(SensorFromChar(c), -1) << int{c};
  // Beside each run of button ids: the listing (1035), a count label (1043) and those after.
  for (int id : {1009, 1035, 1037, 1043, 1049}) EXPECT_EQ(SensorOfButton(id), -1) << id;
  for (unsigned key : {47u, 58u, 64u, 85u, 90u, 95u, 106u, 112u}) EXPECT_EQ(SensorOfKey(key), -1) << key;
}

TEST(Sensors, EveryNumberComesBackFromItsCharacterButtonAndKey) {
  for (int s = 0; s < kSensorCount; ++s) {
    EXPECT_EQ(SensorFromChar(SensorChar(s)), s);
    EXPECT_EQ(SensorOfButton(SensorButtonId(s)), s);
    EXPECT_EQ(SensorOfKey(static_cast<unsigned char>(SensorChar(s))), s);
    EXPECT_NE(SensorButtonId(s), CountLabelId(s));
  }
}

}  // namespace
