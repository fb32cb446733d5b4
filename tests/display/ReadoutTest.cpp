// The readout's pure parts: which sample lies under a column, the readout's lines in each
// view, the span's figures worked out by hand, the cursors' moves and the box's place.
#include <gtest/gtest.h>

#include "display/Cursors.h"
#include "display/PlotGeometry.h"
#include "display/Readout.h"
#include "display/SpanFigures.h"
#include "display/SquareSum.h"

namespace {

// The window's plot: origin 251, 375 pixels wide, so the scale is just above 1.5 and the
// columns of samples 0, 1, 2, 3 are 251, 252, 254, 255.
constexpr int kOrigin = 251;
const float kScale = PositionScale(375);

TEST(SampleNearest, TakesTheSampleWhoseColumnIsNearestAndTheLowerOneOnATie) {
  struct Row {
    int x;
    int count;
    int sample;
  };
  const Row rows[] = {
      {251, 10, 0}, {252, 10, 1}, {253, 10, 1},   // 253 is as near to 252 (1) as to 254 (2)
      {254, 10, 2}, {255, 10, 3}, {266, 20, 10},  // column of 10: 251 + trunc(15.000001)
      {200, 10, 0},                               // left of the plot: the first sample
      {600, 10, 9},                               // past the last sample drawn: the last one
      {300, 0, -1},                               // nothing drawn
  };
  for (const Row& row : rows) EXPECT_EQ(SampleNearest(row.x, kOrigin, kScale, row.count), row.sample) << row.x;
}

// Samples 10, F0, 7F, 05, C8 (hex).
const std::vector<BYTE> kLatest{0x10, 0xF0, 0x7F, 0x05, 0xC8};
const std::vector<BYTE> kPrevious{0x11, 0xF1, 0x7F, 0x0A, 0x00};

TEST(ReadoutLines, GiveTheSampleAndEachTracesLevelInDecimalAndHex) {
  const PlotCursors none;
  EXPECT_EQ(ReadoutLines({{"Latest", kLatest}}, 1, none), (std::vector<std::string>{"Sample 1", "Latest 240 0XF0"}));
  EXPECT_EQ(ReadoutLines({{"Latest", kLatest}, {"Previous", kPrevious}}, 3, none),
            (std::vector<std::string>{"Sample 3", "Latest 5 0X05", "Previous 10 0X0A"}));
  EXPECT_EQ(ReadoutLines({{"Average", {0x00, 0x80}}}, 1, none),
            (std::vector<std::string>{"Sample 1", "Average 128 0X80"}));
  // Nothing drawn, or no sample there: no readout.
  EXPECT_TRUE(ReadoutLines({}, 0, none).empty());
  EXPECT_TRUE(ReadoutLines({{"Latest", kLatest}}, 5, none).empty());
  EXPECT_TRUE(ReadoutLines({{"Latest", kLatest}}, -1, none).empty());
}

TEST(ReadoutLines, NameACursorAloneAndMeasureTheSpanOfTwo) {
  PlotCursors cursors;
  cursors.Set(CursorName::B, 2);
  EXPECT_EQ(ReadoutLines({{"Latest", kLatest}}, 0, cursors),
            (std::vector<std::string>{"Sample 0", "Latest 16 0X10", "B 2"}));
  cursors.Set(CursorName::A, 4);
  // Levels 127, 5, 200 from position 2 to 4; as signed bytes 127, 5, -56.
  // B-A = 127 - 200 = -73; mean (127 + 5 + 200) / 3 = 110.67; squares 16129 + 25 + 3136.
  EXPECT_EQ(
      ReadoutLines({{"Latest", kLatest}, {"Previous", kPrevious}}, 0, cursors),
      (std::vector<std::string>{"Sample 0", "Latest 16 0X10", "Previous 17 0X11", "A 4 .. B 2: 3 samples",
                                "Latest B-A -73, p-p 195", "Latest min 5, max 200", "Latest mean 110.67",
                                "Latest sum of squares 19290", "Previous B-A +127, p-p 127", "Previous min 0, max 127",
                                "Previous mean 45.67", "Previous sum of squares 16229"}));
}

TEST(SpanFigures, MeasureFromTheLowerCursorToTheHigherBothIncluded) {
  // Positions 1..4: 240, 127, 5, 200; as signed bytes -16, 127, 5, -56.
  struct Row {
    int a, b;
    int samples, difference, minimum, maximum, peakToPeak;
    double mean;
    UINT squares;
  };
  const Row rows[] = {
      {1, 4, 4, -40, 5, 240, 235, 143.0, 256 + 16129 + 25 + 3136},
      {4, 1, 4, 40, 5, 240, 235, 143.0, 256 + 16129 + 25 + 3136},  // B-A whichever lies left
      {2, 2, 1, 0, 127, 127, 0, 127.0, 16129},                     // both on one sample
      {0, 4, 5, 184, 5, 240, 235, 117.6, 256 + 256 + 16129 + 25 + 3136},
  };
  for (const Row& row : rows) {
    const SpanFigures f = MeasureSpan(kLatest, row.a, row.b);
    SCOPED_TRACE(testing::Message() << row.a << ".." << row.b);
    EXPECT_EQ(f.samples, row.samples);
    EXPECT_EQ(f.difference, row.difference);
    EXPECT_EQ(f.minimum, row.minimum);
    EXPECT_EQ(f.maximum, row.maximum);
    EXPECT_EQ(f.peakToPeak, row.peakToPeak);
    EXPECT_DOUBLE_EQ(f.mean, row.mean);
    EXPECT_EQ(f.sumOfSquares, row.squares);
  }
}

TEST(SquareSum, WalksAnEightBitCounterFromStartWhileBelowEndInsideTheBuffer) {
  const BYTE buffer[] = {0x10, 0xF0, 0x7F, 0xFF, 0x80};
  EXPECT_EQ(SquareSum(buffer, 5, 0, 3), 16641u);       // 16² + (-16)² + 127²
  EXPECT_EQ(SquareSum(buffer, 5, 3, 5), 1u + 16384u);  // 0xFF adds 1, 0x80 16384
  EXPECT_EQ(SquareSum(buffer, 5, 2, 2), 0u);
  EXPECT_EQ(SquareSum(buffer, 5, 0, -1), 0u);
  EXPECT_EQ(SquareSum(buffer, 5, 258, 4), 16129u + 1u);  // 258 is 2 to the counter
  EXPECT_EQ(SquareSum(buffer, 5, 4, 1000), 16384u);      // ends at the buffer's end
}

TEST(PlotCursors, TheKeysMoveTheActiveCursorWithinTheSamples) {
  PlotCursors cursors;
  EXPECT_FALSE(cursors.MoveActive(1, 10));  // none set
  cursors.Set(CursorName::A, 3);
  EXPECT_TRUE(cursors.MoveActive(-1, 10));
  EXPECT_EQ(cursors.At(CursorName::A), 2);
  cursors.Set(CursorName::B, 8);
  EXPECT_EQ(cursors.Active(), CursorName::B);  // the last one set
  EXPECT_TRUE(cursors.MoveActive(1, 10));
  EXPECT_TRUE(cursors.MoveActive(1, 10));  // stays on the last sample
  EXPECT_EQ(cursors.At(CursorName::B), 9);
  cursors.ChooseNearer(4);  // 2 away from A, 5 from B
  EXPECT_EQ(cursors.Active(), CursorName::A);
  for (int i = 0; i < 5; ++i) cursors.MoveActive(-1, 10);
  EXPECT_EQ(cursors.At(CursorName::A), 0);  // stays on the first
  cursors.ChooseNearer(5);                  // 5 from A, 4 from B
  EXPECT_EQ(cursors.Active(), CursorName::B);
  cursors.Limit(6);
  EXPECT_EQ(cursors.At(CursorName::B), 5);
  EXPECT_FALSE(cursors.MoveActive(1, 0));  // no samples
  cursors.Clear();
  EXPECT_FALSE(cursors.AnySet());
}

TEST(ReadoutBox, StandsBelowRightOfThePointerOrWhereThePlotLeavesRoom) {
  const RECT plot{251, 26, 626, 472};
  const SIZE size{100, 40};
  struct Row {
    POINT pointer;
    RECT box;
  };
  const Row rows[] = {
      {{300, 100}, {312, 112, 412, 152}},  // below and to the right
      {{600, 100}, {488, 112, 588, 152}},  // to the left near the right edge
      {{300, 460}, {312, 408, 412, 448}},  // above near the bottom
      {{600, 460}, {488, 408, 588, 448}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ReadoutBox(row.pointer, size, plot), row.box) << row.pointer.x << "," << row.pointer.y;
  // A box wider than the room on either side keeps to the plot's left edge.
  EXPECT_EQ(ReadoutBox({300, 100}, {360, 40}, plot).left, 251);
}

}  // namespace
