// The real program while another program holds its history (`BEGIN EXCLUSIVE` on a real SQLite
// file): the window thread goes on, a sweep's end is reported once its rows are committed, and
// a stop signal ends the program within the history's bound, saying what was not kept.
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "history/HistoryFile.h"
#include "history/Sqlite.h"
#include "sim/SimDevice.h"
#include "support/HeadlessRun.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class HistoryHeldRun : public HeadlessRun {
 protected:
  fs::path History() const { return root_ / "history.sqlite"; }

  // A history made beforehand, and a connection of this test's that holds it.
  SqliteConnection MadeAndHeld() {
    std::string reason;
    EXPECT_TRUE(OpenHistoryForWriting(History().string(), &reason)) << reason;
    SqliteConnection holder = SqliteConnection::Open(History().string(), SQLITE_OPEN_READWRITE, &reason);
    EXPECT_TRUE(holder) << reason;
    EXPECT_TRUE(holder.Execute("BEGIN EXCLUSIVE", &reason)) << reason;
    return holder;
  }

  std::vector<std::string> Arguments(const SimDevice& device, const std::string& script) {
    const fs::path path = root_ / "script.txt";
    std::ofstream(path, std::ios::binary) << script;
    WriteConfig("1;115200;0;250;");
    return {"--headless", "--script",        path.string(), "--port", "COM1=" + device.DevicePath(),
            "--history",  History().string()};
  }

  static std::int64_t Count(const fs::path& path, const char* sql) {
    std::string reason;
    SqliteConnection db = SqliteConnection::Open(path.string(), SQLITE_OPEN_READONLY, &reason);
    return db.QueryInteger(sql, &reason).value_or(-1);
  }
};

TEST_F(HistoryHeldRun, ASweepsBoxComesAfterItsCommitAndTheWindowGoesOnMeanwhile) {
  std::string error;
  auto device = SimDevice::Start(SimOptions{}, &error);
  ASSERT_TRUE(device) << error;
  SqliteConnection holder = MadeAndHeld();
  // The sweep takes some 2 s; its end comes while the history is held.
  auto program = Start(Arguments(*device, "click 1006\nwait 5000\ndump\nawait-box 60000\n"));
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->AwaitLine("dump: ", 30s)) << program->Output();
  EXPECT_EQ(Lines(program->Output(), "box: "), std::vector<std::string>{})
      << "the window thread handled the script while the sweep's rows waited";
  EXPECT_FALSE(program->AwaitLine("box: ", 1s)) << "no box before the rows are committed";
  EXPECT_EQ(device->Sent().size(), 30u) << "the sweep itself ran to its end";
  ASSERT_TRUE(holder.Execute("COMMIT"));
  const auto box = program->AwaitLine("box: ", 30s);
  ASSERT_TRUE(box) << program->Output();
  EXPECT_EQ(*box, "box: Receive data complete!");
  // Read as the box is seen: the rows were committed before it.
  EXPECT_EQ(Count(History(), "SELECT count(*) FROM sweeps WHERE outcome = 'complete'"), 1);
  EXPECT_EQ(Count(History(), "SELECT count(*) FROM exchanges WHERE outcome = 'frame' AND sweep = 1"), 30);
  const Outcome run = program->Wait();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Lines(run.out, "box: "), std::vector<std::string>{"box: Receive data complete!"}) << "no failure box";
}

// Each stop signal, while the history is held past the end's bound: status 0 within the bound
// (5 s) and well before the signal's own watch (10 s), the scheduled sweep's `cut` line, and one
// line on standard error for what was not kept.
TEST_F(HistoryHeldRun, AStopSignalEndsWithinTheBoundAndSaysWhatWasNotKept) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove(History());
    std::string error;
    SimOptions options;
    options.replyDelay = 30ms;
    auto device = SimDevice::Start(options, &error);
    ASSERT_TRUE(device) << error;
    SqliteConnection holder = MadeAndHeld();
    auto arguments = Arguments(*device, "");
    arguments.insert(arguments.end(), {"--every", "1h"});
    RunSetup setup;
    setup.errorFile = (root_ / "stderr.txt").string();
    auto program = Start(arguments, setup);
    ASSERT_TRUE(program);
    const auto start = std::chrono::steady_clock::now();
    while (device->Sent().size() < 6 && std::chrono::steady_clock::now() - start < 30s)
      std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);  // the sixth is stored
    const auto signalled = std::chrono::steady_clock::now();
    program->Signal(signal);
    const Outcome run = program->Wait(30s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.signal, 0) << "not ended by the signal's watch";
    EXPECT_GE(took, 4500ms) << "the end waited for the history";
    EXPECT_LT(took, 9s);
    const auto lines = Lines(run.out, "sweep: ");
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(nlohmann::json::parse(lines[0].substr(7))["outcome"], "cut");
    const std::vector<std::string> errors = Lines(Slurp(root_ / "stderr.txt"), "");
    ASSERT_EQ(errors.size(), 1u) << Slurp(root_ / "stderr.txt");
    std::size_t notKept = 0;
    char reason[100] = {};
    ASSERT_EQ(std::sscanf(errors[0].c_str(), "history: %zu exchanges not kept: %99[^\n]", &notKept, reason), 2)
        << errors[0];
    EXPECT_GE(notKept, 6u);
    EXPECT_EQ(std::string(reason), "another program holds the history");
    ASSERT_TRUE(holder.Execute("COMMIT"));
    EXPECT_EQ(Count(History(), "SELECT count(*) FROM exchanges"), 0) << "nothing was kept: said so";
  }
}

}  // namespace
