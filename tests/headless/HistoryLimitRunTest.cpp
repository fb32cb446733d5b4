// The history's limit and its disk, with the real program and real SQLite files: the file and
// its write-ahead log within the limit while sweeps run and after, whole sweeps kept or
// refused, and a disk nearly full that stops the history, never the working files.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "history/Sqlite.h"
#include "sim/SimDevice.h"
#include "support/HeadlessRun.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Listed {
  std::int64_t id = 0;
  std::string outcome;
  int frames = 0;
};

class HistoryLimitRun : public HeadlessRun {
 protected:
  fs::path History() const { return root_ / "history.sqlite"; }

  std::unique_ptr<SimDevice> StartDevice() {
    std::string error;
    auto device = SimDevice::Start(SimOptions{}, &error);
    EXPECT_NE(device, nullptr) << error;
    return device;
  }

  std::vector<std::string> Sweeps(const SimDevice& device, const std::string& limit, int sweeps) const {
    return {"--headless",
            "--port",
            "COM1=" + device.DevicePath(),
            "--history",
            History().string(),
            "--history-limit",
            limit,
            "--every",
            "1s",
            "--sweeps",
            std::to_string(sweeps)};
  }

  // The file and its log together, now.
  std::uintmax_t HistoryBytes() const {
    std::error_code ignored;
    std::uintmax_t bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
      const auto size = fs::file_size(History().string() + suffix, ignored);
      if (!ignored) bytes += size;
    }
    return bytes;
  }

  std::vector<Listed> Listing() {
    const Outcome listing = Run({"history", "--history", History().string(), "sweeps"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    std::vector<Listed> sweeps;
    std::istringstream lines(listing.out);
    for (std::string started; lines;) {
      Listed sweep;
      if (lines >> sweep.id >> started >> sweep.outcome >> sweep.frames) sweeps.push_back(sweep);
    }
    return sweeps;
  }

  static int Blocks(const std::string& text) {
    int blocks = 0;
    for (std::size_t at = 0; (at = text.find("[SENSOR ", at)) != std::string::npos; ++at) ++blocks;
    return blocks;
  }
};

struct LimitCase {
  const char* name;
  const char* limit;
  std::uintmax_t limitBytes;
  int writers;
  int sweeps;  // each
};

// Two writers at 200K and one at 64K: the limit takes sweeps while sweeps run. Whatever it
// took, each sweep listed is whole: its file comes back with one block per frame listed, and
// the file and its log never pass the limit, while the programs run or after.
TEST_F(HistoryLimitRun, AtALimitTheFileAndItsLogStayWithinItAndEveryListedSweepIsWhole) {
  const LimitCase cases[] = {
      {"one writer at 64K", "64K", 64u << 10, 1, 8},
      {"two writers at 200K", "200K", 200u << 10, 2, 10},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(History());
    fs::remove(History().string() + "-wal");
    WriteConfig("1;115200;0;250;");
    std::vector<std::unique_ptr<SimDevice>> devices;
    std::vector<std::unique_ptr<LiveProgram>> programs;
    for (int w = 0; w < c.writers; ++w) {
      devices.push_back(StartDevice());
      ASSERT_TRUE(devices.back());
      programs.push_back(Start(Sweeps(*devices.back(), c.limit, c.sweeps)));
      ASSERT_TRUE(programs.back());
    }
    std::vector<int> lines(programs.size(), 0);
    std::uintmax_t largest = 0;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (bool running = true; running && std::chrono::steady_clock::now() < deadline;) {
      running = false;
      for (std::size_t p = 0; p < programs.size(); ++p) {
        if (lines[p] == c.sweeps) continue;
        running = true;
        if (programs[p]->AwaitLine("sweep: ", 2ms)) ++lines[p];
        largest = std::max(largest, HistoryBytes());
      }
    }
    for (auto& program : programs) {
      const Outcome ended = program->Wait();
      EXPECT_EQ(ended.status, 0);
      largest = std::max(largest, HistoryBytes());
    }
    EXPECT_EQ(lines, std::vector<int>(programs.size(), c.sweeps));
    EXPECT_LE(largest, c.limitBytes) << "the file and its log while the sweeps ran";
    EXPECT_LE(fs::file_size(History()), c.limitBytes);
    std::error_code missing;
    EXPECT_EQ(fs::file_size(History().string() + "-wal", missing) * !missing, 0u) << "no log left after the end";

    const std::vector<Listed> sweeps = Listing();
    ASSERT_FALSE(sweeps.empty());
    EXPECT_GT(sweeps.front().id, 1) << "the limit took the oldest";
    EXPECT_EQ(sweeps.back().id, c.writers * c.sweeps) << "and kept the newest";
    for (const Listed& sweep : sweeps) {
      SCOPED_TRACE("sweep " + std::to_string(sweep.id));
      const Outcome file =
          Run({"history", "--history", History().string(), "sweep-file", std::to_string(sweep.id), "-"});
      if (sweep.outcome != "complete") {
        EXPECT_EQ(file.status, 1);
        continue;
      }
      EXPECT_GT(sweep.frames, 0) << "a complete sweep with no frame left";
      EXPECT_EQ(file.status, 0) << file.err;
      EXPECT_EQ(Blocks(file.out), sweep.frames) << "the whole sweep's file";
    }
  }
}

// A sweep an older program's limit cut into (rows deleted by id, from the front) cannot give
// its file back: exit 1 and one line that says why; a whole one still can.
TEST_F(HistoryLimitRun, ASweepWhoseRowsAreNotAllThereIsRefused) {
  auto device = StartDevice();
  ASSERT_TRUE(device);
  WriteConfig("1;115200;0;250;");
  const Outcome run = Run(Sweeps(*device, "1G", 3));
  ASSERT_EQ(run.status, 0) << run.err;
  {
    std::string reason;
    SqliteConnection db = SqliteConnection::Open(History().string(), SQLITE_OPEN_READWRITE, &reason);
    ASSERT_TRUE(db) << reason;
    ASSERT_TRUE(
        db.Execute("DELETE FROM exchanges WHERE sweep = 1;"
                   "DELETE FROM exchanges WHERE id IN (SELECT id FROM exchanges WHERE sweep = 2 ORDER BY id "
                   "LIMIT 7)",
                   &reason))
        << reason;
  }
  struct Case {
    int sweep;
    int status;
    int blocks;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{2, 1, 0}, Case{3, 0, 30}}) {
    SCOPED_TRACE("sweep " + std::to_string(c.sweep));
    const Outcome file =
        Run({"history", "--history", History().string(), "sweep-file", std::to_string(c.sweep), "again.txt"});
    EXPECT_EQ(file.status, c.status) << file.err;
    const auto written = WorkFile("again.txt");
    EXPECT_EQ(written ? Blocks(*written) : 0, c.blocks);
    if (c.status != 0) {
      EXPECT_EQ(std::count(file.err.begin(), file.err.end(), '\n'), 1) << file.err;
      EXPECT_NE(file.err.find("sweep " + std::to_string(c.sweep) + " is not all kept"), std::string::npos) << file.err;
    }
    fs::remove(work_ / "again.txt");
  }
}

// A small disk holds the history and the working folder. The history stops before it takes the
// working files' room, says so once, and every sweep still writes "SensorAllData.txt".
TEST_F(HistoryLimitRun, ANearlyFullDiskStopsTheHistoryNeverTheSweepsFile) {
  if (::mount("tmpfs", work_.c_str(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "no small disk: cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{work_};
  // Some 1.2 MiB left free: the history reaches the room it leaves within a sweep or two.
  std::ofstream(work_ / "filler", std::ios::binary) << std::string(800u << 10, 'x');
  WriteConfig("1;115200;0;250;");
  auto device = StartDevice();
  ASSERT_TRUE(device);
  const fs::path history = work_ / "history.sqlite";
  const int sweeps = 6;
  const Outcome run = Run({"--headless", "--port", "COM1=" + device->DevicePath(), "--history", history.string(),
                           "--every", "1s", "--sweeps", std::to_string(sweeps)});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> outcomes;
  std::istringstream lines(run.out);
  int stops = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("sweep: ", 0) == 0) outcomes.push_back(nlohmann::json::parse(line.substr(7))["outcome"]);
    if (line.rfind("box: History is not kept: " + history.string() + ": its disk is nearly full", 0) == 0) ++stops;
  }
  EXPECT_EQ(stops, 1) << run.out;
  EXPECT_EQ(outcomes, std::vector<std::string>(sweeps, "complete")) << run.out;
  const auto written = WorkFile("SensorAllData.txt");
  ASSERT_TRUE(written);
  EXPECT_EQ(Blocks(*written), 30);
}

}  // namespace
