// The window's filter fields take the times the command line takes, spelled the same: every
// row of the vocabulary's table of times.
#include <gtest/gtest.h>

#include <QString>

#include "hosts/qt/HistoryFields.h"
#include "tests/vocabulary/Spellings.h"

namespace {

using namespace spellings;

TEST(HistoryFields, TakeTheCommandLinesTimes) {
  for (const TimeSpelling& row : kTimes) {
    bool valid = true;
    const auto got = TimeIn(QString::fromUtf8(row.text.data(), static_cast<qsizetype>(row.text.size())), &valid);
    if (row.text.empty()) {
      EXPECT_TRUE(valid && !got) << "an empty field takes every row";
    } else if (!row.ns) {
      EXPECT_FALSE(valid) << "the window takes \"" << row.text << "\" as " << got.value_or(0);
    } else if (*row.ns == kLocal) {
      EXPECT_TRUE(valid && got) << "the window refuses \"" << row.text << "\"";
    } else {
      EXPECT_TRUE(valid) << "the window refuses \"" << row.text << "\"";
      EXPECT_EQ(got, row.ns) << "the window: \"" << row.text << "\"";
    }
  }
}

TEST(HistoryFields, BlanksAroundATimeAreNoPartOfIt) {
  bool valid = true;
  EXPECT_EQ(TimeIn("  2026-12-12T14:03Z ", &valid), kAt);
  EXPECT_TRUE(valid);
  EXPECT_FALSE(TimeIn("   ", &valid));
  EXPECT_TRUE(valid);
}

}  // namespace
