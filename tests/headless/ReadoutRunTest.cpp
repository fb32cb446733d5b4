// The readout and the cursors end to end, without a window: the script's pointer commands on
// an imported frame, the readout as `dump` prints it, and the pictures `shot` writes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessRun.h"
#include "support/WorkedBlocks.h"

namespace {

using nlohmann::json;

// The `"readout"` of every `dump:` line, in order.
std::vector<json> Readouts(const std::string& out) {
  std::istringstream lines(out);
  std::vector<json> readouts;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("dump: ", 0) == 0) readouts.push_back(json::parse(line.substr(6)).at("readout"));
  return readouts;
}

// Sensor B's frame: 12 samples 05 1A 2F 44 59 6E 83 98 AD C2 D7 EC, drawn in the normal view.
// The plot's origin is 251 and its scale just above 1.5: samples 1, 3, 10 lie in the columns
// 252, 255 and 266.
TEST_F(HeadlessRun, ThePointerReadsTheSampleAndTwoCursorsMeasureTheSpan) {
  std::ofstream(work_ / "B.txt", std::ios::binary) << kSweepBlockB;
  const Outcome run = RunScript(
      "openfile B.txt\n"
      "click 1086\n"
      "choose 1009 11\n"
      "dump\n"
      "shot before.png\n"
      "pointer 255 200\n"
      "dump\n"
      "pointer-click 252 200\n"
      "pointer-click 266 200 shift\n"
      "dump\n"
      "key 37\n"
      "dump\n"
      "pointer 10 10\n"
      "dump\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Levels 1..10: 26 47 68 89 110 131 152 173 194 215; as signed bytes the last five are
  // -125 -104 -83 -62 -41. Squares: 676 2209 4624 7921 12100 15625 10816 6889 3844 1681.
  const std::vector<json> expected = {
      json::array(),
      {"Sample 3", "Latest 68 0X44"},
      {"Sample 10", "Latest 215 0XD7", "A 1 .. B 10: 10 samples", "Latest B-A +189, p-p 189", "Latest min 26, max 215",
       "Latest mean 120.50", "Latest sum of squares 66385"},
      // The arrow key moves B, the cursor set last, one sample to the left.
      {"Sample 10", "Latest 215 0XD7", "A 1 .. B 9: 9 samples", "Latest B-A +168, p-p 168", "Latest min 26, max 194",
       "Latest mean 110.00", "Latest sum of squares 64704"},
      json::array(),
  };
  EXPECT_EQ(Readouts(run.out), expected) << run.out;
}

TEST_F(HeadlessRun, APictureWithoutReadoutOrCursorsIsThePictureOfBefore) {
  std::ofstream(work_ / "B.txt", std::ios::binary) << kSweepBlockB;
  const Outcome run = RunScript(
      "openfile B.txt\n"
      "click 1086\n"
      "choose 1009 11\n"
      "shot before.png\n"
      "pointer 300 200\n"
      "shot readout.png\n"
      "pointer-click 260 200\n"
      "pointer-click 270 200 shift\n"
      "pointer 10 10\n"
      "shot cursors.png\n"
      "pointer 300 200\n"
      "pointer 5 5\n"
      "shot after.png\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const auto before = WorkFile("before.png");
  ASSERT_TRUE(before);
  EXPECT_NE(WorkFile("readout.png"), before);
  EXPECT_NE(WorkFile("cursors.png"), before) << "the cursors stay while set";
  EXPECT_NE(WorkFile("cursors.png"), WorkFile("readout.png"));
  EXPECT_EQ(WorkFile("after.png"), WorkFile("cursors.png")) << "the readout goes without a trace";
}

}  // namespace
