// A script is bounded: a stated size and a line length, each refused in one line with status 2
// before anything runs, whatever hands the script in (a file, a device, a pipe, a FIFO whose
// writer never comes); a pipe within the bounds stays a script like any other.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "hosts/headless/Script.h"
#include "hosts/headless/ScriptSource.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

const std::string kTooLarge = "error: the script is larger than 1 MiB (1048576 bytes)\n";

// Comment lines up to exactly `size` bytes, then `last` (counted in the size).
std::string ScriptOfSize(std::size_t size, const std::string& last) {
  std::string text;
  const std::string comment = "# " + std::string(1000, 'c') + "\n";
  while (text.size() + comment.size() + last.size() <= size) text += comment;
  text += "#" + std::string(size - text.size() - last.size() - 2, 'c') + "\n";
  return text + last;
}

TEST_F(HeadlessRun, AScriptBeyondItsBoundsIsRefusedInOneLineAndAPipeWithinThemRuns) {
  const fs::path file = root_ / "bounded.txt";
  ASSERT_EQ(ScriptOfSize(kScriptSizeLimit, "dump\n").size(), kScriptSizeLimit);
  struct Case {
    const char* name;
    std::function<void(RunSetup&)> prepare;  // the script from a file, or on standard input
    std::vector<std::string> arguments;
    int status;
    std::string err;  // empty: the dump runs
  };
  const auto fromFile = [&](const std::string& text) {
    return [&, text](RunSetup&) { std::ofstream(file, std::ios::binary) << text; };
  };
  const auto onInput = [](const std::string& text) { return [text](RunSetup& setup) { setup.input = text; }; };
  const std::vector<std::string> scriptFile = {"--headless", "--script", file.string()};
  const std::vector<std::string> standardInput = {"--headless"};
  const Case cases[] = {
      {"--script /dev/zero", [](RunSetup&) {}, {"--headless", "--script", "/dev/zero"}, 2, kTooLarge},
      {"standard input from /dev/zero", [](RunSetup& setup) { setup.inputFile = "/dev/zero"; }, standardInput, 2,
       kTooLarge},
      {"a file one byte past 1 MiB", fromFile(ScriptOfSize(kScriptSizeLimit + 1, "dump\n")), scriptFile, 2, kTooLarge},
      {"a file of 1 MiB", fromFile(ScriptOfSize(kScriptSizeLimit, "dump\n")), scriptFile, 0, ""},
      {"a pipe one byte past 1 MiB", onInput(ScriptOfSize(kScriptSizeLimit + 1, "dump\n")), standardInput, 2,
       kTooLarge},
      {"a pipe of 1 MiB", onInput(ScriptOfSize(kScriptSizeLimit, "dump\n")), standardInput, 0, ""},
      {"a line one byte too long", fromFile("dump\n#" + std::string(kScriptLineLimit, 'x') + "\n"), scriptFile, 2,
       "error: line 2: longer than 4096 bytes\n"},
      {"a line of 4096 bytes with a carriage return",
       fromFile("#" + std::string(kScriptLineLimit - 1, 'x') + "\r\ndump\n"), scriptFile, 0, ""},
      {"a pipe with one line too long and no line feed", onInput("dump\n" + std::string(kScriptLineLimit + 1, 'x')),
       standardInput, 2, "error: line 2: longer than 4096 bytes\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSetup setup;
    setup.memory = 512u << 20;
    setup.timeLimit = std::chrono::seconds(30);
    c.prepare(setup);
    const Outcome run = Run(c.arguments, setup);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, c.status);
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
      EXPECT_NE(run.out.find("dump: "), std::string::npos) << run.out;
    } else {
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, "") << "something ran";
    }
    EXPECT_LT(run.time, std::chrono::seconds(10)) << "an endless script was not cut off";
    EXPECT_TRUE(WorkFiles().empty());
  }
}

// A script FIFO waits a bounded time for its writer: one that comes in time is read as a pipe;
// without one the run is refused in one line.
TEST_F(HeadlessRun, AScriptFifoWaitsABoundedTimeForItsWriter) {
  const fs::path fifo = root_ / "script.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunSetup setup;
  setup.timeLimit = std::chrono::seconds(60);

  const Outcome alone = Run({"--headless", "--script", fifo.string()}, setup);
  EXPECT_FALSE(alone.killed);
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "error: no program opened the script FIFO " + fifo.string() + " for writing within 5 s\n");
  EXPECT_EQ(alone.out, "");
  EXPECT_GE(alone.time, kScriptWriterWait);
  EXPECT_LT(alone.time, kScriptWriterWait + std::chrono::seconds(5));

  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // after the program has opened it
    std::ofstream(fifo, std::ios::binary) << "dump\nclose\n";
  });
  const Outcome fed = Run({"--headless", "--script", fifo.string()}, setup);
  writer.join();
  EXPECT_EQ(fed.status, 0) << fed.err;
  EXPECT_NE(fed.out.find("dump: "), std::string::npos) << fed.out;
}

}  // namespace
