// timing-reconnect: how soon the program has its port open again once the device is back, and
// what it costs the processor while it waits for the device.
//
// Each run starts velnor --headless --reconnect (a script that only waits) with COM1 a link
// to a simulated device that runs inside this tool, as a bench names its adapter. Once the
// program has the port open, the device is pulled out (its pseudo-terminal closed). After
// `--away` seconds, measured for the processor time of the wait (utime + stime, and the
// schedstat run time of its threads), a new device is started and the link pointed at it; the
// time from that moment until /proc shows the program holding the new device is the figure.
// A second case holds the new device for a while (a lock on it, as another program that opens
// every new port for a moment), so that the open is refused and must be tried again without
// a word from the kernel; its figure counts from the release of that hold.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "ChildProcess.h"
#include "Figures.h"
#include "Monotonic.h"
#include "Options.h"
#include "ProcessCpu.h"
#include "WorkDir.h"
#include "sim/SimDevice.h"

namespace {

constexpr double kLimitMs = 10'000;

bool AwaitOpen(pid_t pid, const std::string& path, double limitMs) {
  const double end = MonotonicMs() + limitMs;
  while (!HasOpen(pid, path)) {
    if (MonotonicMs() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Relink(const std::filesystem::path& link, const std::string& target) {
  std::filesystem::remove(link);
  std::filesystem::create_symlink(target, link);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv, {"--runs", "--away", "--held"});
  const int runs = static_cast<int>(options.Number("--runs", 5));
  const double awaySeconds = options.Number("--away", 3);
  const double heldMs = options.Number("--held", 700);
  const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));

  std::cout << "reconnect: from the device's return to the port open again, velnor --headless --reconnect, device "
            << "away " << awaySeconds << " s; " << runs << " runs" << std::endl;
  std::vector<double> back, busy, stat, ran;
  for (int run = 1; run <= runs; ++run) {
    WorkDir dir;
    dir.Write("config.ini", "1;115200;0;250;");
    const auto scriptPath = dir.Write("wait.script", "wait " + std::to_string(static_cast<int>(awaySeconds * 2000 + 8000)) + "\n");
    const auto link = dir.Path() / "adapter";
    std::string error;
    auto device = SimDevice::Start(SimOptions{}, &error);
    if (!device) {
      std::cerr << "simulator: " << error << std::endl;
      return 1;
    }
    Relink(link, device->DevicePath());
    ChildProcess velnor(VELNOR_BINARY,
                        {"--headless", "--reconnect", "--script", scriptPath.string(), "--port", "COM1=" + link.string()},
                        dir.Path());
    std::cout << "  run " << run << ":";
    if (!AwaitOpen(velnor.Pid(), device->DevicePath(), kLimitMs)) {
      std::cout << " the program did not open the port" << std::endl;
      continue;
    }

    // Away: the wait costs what it costs.
    auto old = std::move(device);
    old->Unplug();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const CpuSample before = SampleCpu(velnor.Pid());
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(awaySeconds * 1000)));
    const CpuSample after = SampleCpu(velnor.Pid());
    const double wall = (after.wallMs - before.wallMs) / 1000;
    if (before.ok && after.ok) {
      stat.push_back(100.0 * static_cast<double>(after.ticks - before.ticks) / ticksPerSecond / wall);
      ran.push_back(100.0 * static_cast<double>(after.runNs - before.runNs) / 1e9 / wall);
    }

    // Back: a new device behind the link.
    device = SimDevice::Start(SimOptions{}, &error);
    if (!device) {
      std::cerr << "simulator: " << error << std::endl;
      return 1;
    }
    const double returned = MonotonicMs();
    Relink(link, device->DevicePath());
    if (!AwaitOpen(velnor.Pid(), device->DevicePath(), kLimitMs)) {
      std::cout << " the device back was not opened" << std::endl;
      continue;
    }
    back.push_back(MonotonicMs() - returned);
    std::cout << " back " << Fixed(back.back(), 1) << " ms, waiting " << Fixed(stat.empty() ? 0 : stat.back(), 2)
              << " % (utime+stime) " << Fixed(ran.empty() ? 0 : ran.back(), 4) << " % (schedstat);";

    // Back, but held by another program for a while: no kernel event says when it lets go.
    auto held = std::move(device);
    held->Unplug();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    device = SimDevice::Start(SimOptions{}, &error);
    if (!device) {
      std::cerr << "simulator: " << error << std::endl;
      return 1;
    }
    const int other = ::open(device->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0) {
      std::cout << " cannot hold the device" << std::endl;
      continue;
    }
    Relink(link, device->DevicePath());
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(heldMs)));
    const double released = MonotonicMs();
    ::close(other);
    if (!AwaitOpen(velnor.Pid(), device->DevicePath(), kLimitMs)) {
      std::cout << " the device held a while was not opened" << std::endl;
      continue;
    }
    busy.push_back(MonotonicMs() - released);
    std::cout << " held " << Fixed(heldMs, 0) << " ms, then open " << Fixed(busy.back(), 1) << " ms after its release"
              << std::endl;
  }
  if (back.empty()) return 1;
  std::cout << "  device back to port open: " << Describe(Summarize(back), 1, " ms") << "\n"
            << "  held, from its release to port open: " << Describe(Summarize(busy), 1, " ms") << "\n"
            << "  waiting, utime+stime: " << Describe(Summarize(stat), 2, " %") << "\n"
            << "  waiting, schedstat: " << Describe(Summarize(ran), 4, " %") << std::endl;
  return 0;
}
