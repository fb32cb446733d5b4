// Sweeps of the real program on a machine whose two cores are kept busy by two loops: the
// history costs no time-outs (a writer that woke every 2 ms cost sweeps their end).
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/HeadlessRun.h"

namespace {

class BusyMachineRun : public HeadlessRun {
 protected:
  static constexpr int kSweeps = 5;

  // Runs kSweeps scheduled sweeps on the simulated device; how many of them ended short of the
  // thirty sensors (a time-out ends a sweep early), or -1 when not every sweep printed its line.
  int ShortSweeps(bool history) {
    WriteConfig("1;115200;0;250;");
    const std::filesystem::path script = root_ / "script.txt";
    std::ofstream(script).close();
    std::vector<std::string> arguments{"--headless", "--script", script.string(), "--simulate",
                                       "--every",    "1s",       "--sweeps",      std::to_string(kSweeps)};
    if (history)
      arguments.insert(arguments.end(), {"--history", (root_ / "history.sqlite").string()});
    else
      arguments.push_back("--no-history");
    const Outcome run = Run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    int sweeps = 0, short_ = 0;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("sweep: ")) continue;
      ++sweeps;
      if (nlohmann::json::parse(line.substr(7))["frames"] != 30) ++short_;
    }
    EXPECT_EQ(sweeps, kSweeps) << run.out;
    return sweeps == kSweeps ? short_ : -1;
  }
};

TEST_F(BusyMachineRun, TheHistoryCostsNoTimeOutsUnderTwoBusyLoops) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> loops;
  for (int i = 0; i < 2; ++i)
    loops.emplace_back([&] {
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  const int without = ShortSweeps(false);
  const int with = ShortSweeps(true);
  stop = true;
  for (std::thread& loop : loops) loop.join();
  ASSERT_GE(without, 0);
  ASSERT_GE(with, 0);
  EXPECT_LE(with, without) << "sweeps cut short by a time-out: " << with << " with the history, " << without
                           << " without";
}

}  // namespace
