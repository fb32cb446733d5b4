// The real program started as a supervisor, cron or a pipeline may start it: with standard
// descriptors closed, with a standard output whose reader has gone or whose device is full.
// Nothing it writes ever reaches a file or port in their place, and every command is still
// carried out.
#include <algorithm>

#include "support/HeadlessRun.h"
#include "support/Pty.h"

namespace {

namespace fs = std::filesystem;

// The device receives only the request bytes, whichever standard descriptors are closed: a
// port opened where one was missing would receive every `box:` and `dump:` line, each of whose
// digits and letters asks a sensor.
TEST_F(HeadlessRun, WithStandardDescriptorsClosedTheDeviceReceivesOnlyRequests) {
  const std::vector<std::vector<int>> closings = {{1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    Pty device;
    WriteConfig("1;9600;0;0;");
    RunSetup setup;
    setup.closed = closed;
    setup.timeLimit = std::chrono::seconds(30);
    // A request that times out (a box), a dump, the report (its view warns that sensor 0 has no
    // frames: a box), and an await-box that fails (a line on standard error, and status 3).
    const Outcome run = RunScript("click 1010\nawait-box 5000\ndump\nclick 1005\nawait-box 1000\nawait-box 50\n",
                                  {"--port", "COM1=" + device.DevicePath()}, setup);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(device.Read(4096, std::chrono::milliseconds(300)), std::vector<BYTE>{'0'});
    EXPECT_TRUE(fs::is_regular_file(work_ / "SensorAvg.txt"));
    fs::remove(work_ / "SensorAvg.txt");
  }
}

TEST_F(HeadlessRun, AStandardOutputThatCannotBeWrittenEndsWithStatus4AfterEveryCommand) {
  struct Case {
    const char* name;
    bool readerGone;
    const char* script;
    int status;
    bool reportWritten;
    std::optional<std::string> config;
  };
  const Case cases[] = {
      {"a gone reader", true, "click 1005\ndump\nclose\n", 4, true, ";;0;0;"},
      {"a full device", false, "click 1005\ndump\nclose\n", 4, true, ";;0;0;"},
      {"a long run to a full device", false, "dump\ndump\ndump\nwait 100\ndump\nclick 1005\ndump\nclose\n", 4, true,
       ";;0;0;"},
      // An await-box that sees no box ends the script early: its 3 wins over 4, as a bad script's
      // 2 does. (The average view's warning, sensor 0 having no frames, answers the first.)
      {"a gone reader, then no box", true, "click 1005\nawait-box 1000\nawait-box 50\nclose\n", 3, true, std::nullopt},
      {"a full device, then no box", false, "click 1005\nawait-box 1000\nawait-box 50\nclose\n", 3, true, std::nullopt},
      {"a gone reader and a bad script", true, "click 1005\nbogus\n", 2, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup;
    if (c.readerGone)
      setup.outputReaderGone = true;
    else
      setup.outputFile = "/dev/full";
    setup.timeLimit = std::chrono::seconds(30);
    const Outcome run = RunScript(c.script, {}, setup);
    EXPECT_EQ(run.signal, 0) << "ended by a signal";
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(fs::exists(work_ / "SensorAvg.txt"), c.reportWritten);
    EXPECT_EQ(Config(), c.config);
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
  }
}

// What only prints and ends (--help, --version, --list-ports) ends with 4 as well when its
// output cannot be written.
TEST_F(HeadlessRun, PrintingAndEndingIntoAFullDeviceEndsWithStatus4) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--list-ports"}}) {
    SCOPED_TRACE(arguments.front());
    RunSetup full;
    full.outputFile = "/dev/full";
    EXPECT_EQ(Run(arguments, full).status, 4);
    RunSetup gone;
    gone.outputReaderGone = true;
    const Outcome run = Run(arguments, gone);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(Run(arguments).status, 0);
  }
}

}  // namespace
