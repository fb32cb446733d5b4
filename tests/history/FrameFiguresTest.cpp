#include "hosts/qt/trend/FrameFigures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct FiguresCase {
  const char* name;
  std::vector<std::uint8_t> frame;
  FrameFigures expected;
};

// Samples are signed bytes, as the window's sum reads them: 0xFF is -1, 0x80 is -128.
const FiguresCase kCases[] = {
    {"NoFrame", {}, {0, 0, 0, 0.0}},
    {"LengthZero", {0}, {0, 0, 0, 0.0}},
    {"ThreeSamples", {3, 1, 2, 3}, {3, 1 + 4 + 9, 3, 2.0}},
    {"NegativeSamples", {4, 0xFF, 0x80, 0x7F, 0x00}, {4, 1 + 16384 + 16129, 128, (-1 - 128 + 127 + 0) / 4.0}},
    // A frame that says more than it holds counts what it holds.
    {"ShortFrame", {10, 2, 2}, {10, 8, 2, 2.0}},
};

class FrameFiguresTest : public testing::TestWithParam<FiguresCase> {};

TEST_P(FrameFiguresTest, FiguresOfTheSamplesReadAsSignedBytes) {
  const FiguresCase& c = GetParam();
  const FrameFigures figures = FiguresOf(c.frame);
  EXPECT_EQ(figures.length, c.expected.length);
  EXPECT_EQ(figures.sumOfSquares, c.expected.sumOfSquares);
  EXPECT_EQ(figures.peak, c.expected.peak);
  EXPECT_DOUBLE_EQ(figures.mean, c.expected.mean);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameFiguresTest, testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FrameFigures, ALengthOf255CountsTheWindowsLast254Samples) {
  std::vector<std::uint8_t> frame(256, 2);
  frame[0] = 255;
  frame[255] = 100;  // the 255th sample, which the window's row has no place for
  const FrameFigures figures = FiguresOf(frame);
  EXPECT_EQ(figures.length, 255);
  EXPECT_EQ(figures.sumOfSquares, 254 * 4);
  EXPECT_EQ(figures.peak, 2);
}

TEST(FrameFigures, EachFigureByName) {
  const FrameFigures figures{7, 50, 5, -1.5};
  EXPECT_EQ(FigureValue(figures, Figure::SumOfSquares), 50);
  EXPECT_EQ(FigureValue(figures, Figure::Peak), 5);
  EXPECT_EQ(FigureValue(figures, Figure::Mean), -1.5);
  EXPECT_EQ(FigureValue(figures, Figure::Length), 7);
  EXPECT_STREQ(FigureName(Figure::SumOfSquares), "Sum of squares");
}

}  // namespace
