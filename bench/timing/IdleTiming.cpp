// timing-idle: what the program costs the processor while it waits with a port open and no
// request outstanding, after the device side of that port has gone, and while it waits for
// that device to come back (--reconnect).
//
// Each run starts three programs as an operator would (velnor --headless, a script that only
// waits), each on a simulated device that runs inside this tool. Once the programs have the
// port open, one device stays and the others are pulled (their pseudo-terminals closed, as
// when the simulator is killed or an adapter pulled). From 1 s to 11 s after the pull, the
// programs' processor time is read from /proc: utime + stime, as the task asks, and the
// schedstat run time of their threads, which counts nanoseconds rather than 10 ms ticks. The
// program that reconnects watches the folder of its device (/dev/pts) for the device's return,
// so every pseudo-terminal opened anywhere on the machine meanwhile wakes it once.
//
// The program that reconnects reaches its device through a link in its working folder, as a
// bench's udev rule gives a stable name. After the idle measurement a new device is put
// behind that link (one rename, as udev does it), and the time from that rename to the
// program holding the new terminal open is the reconnect time.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "ChildProcess.h"
#include "Figures.h"
#include "Monotonic.h"
#include "Options.h"
#include "ProcessCpu.h"
#include "sim/SimDevice.h"
#include "support/WorkDir.h"

namespace {

struct Case {
  std::string name;
  bool pull = false;
  bool reconnect = false;
  std::unique_ptr<WorkDir> dir;
  std::unique_ptr<SimDevice> device;
  std::unique_ptr<ChildProcess> velnor;
  CpuSample before, after;
  std::unique_ptr<SimDevice> back;  // the device that returns behind the link
};

// Puts `target` behind `link` in one step, so the program never sees the name missing.
void Relink(const std::filesystem::path& link, const std::string& target) {
  const auto fresh = link.parent_path() / (link.filename().string() + ".new");
  std::filesystem::remove(fresh);
  std::filesystem::create_symlink(target, fresh);
  std::filesystem::rename(fresh, link);
}

// Milliseconds from now until `pid` holds `path` open; nullopt after `limitMs`.
std::optional<double> TimeToOpen(pid_t pid, const std::string& path, double limitMs) {
  const double from = MonotonicMs();
  while (MonotonicMs() - from < limitMs) {
    if (HasOpen(pid, path)) return MonotonicMs() - from;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return std::nullopt;
}

// How long a program is given to finish opening its port once its descriptor shows: long, as
// a loaded machine may leave it waiting for a processor for hundreds of milliseconds.
constexpr double kOpenSettleMs = 1000;

void SleepUntil(double atMs) {
  const double left = atMs - MonotonicMs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(left * 1000)));
}

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv, {"--runs", "--seconds"});
  const int runs = static_cast<int>(options.Number("--runs", 3));
  const double seconds = options.Number("--seconds", 10);
  const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));

  std::cout << "idle: processor use of velnor --headless waiting with COM1 open and no request, over " << seconds
            << " s from 1 s after the devices are pulled; " << runs << " runs" << std::endl;
  constexpr int kCases = 3;
  std::vector<double> byStat[kCases], byRun[kCases], reconnectMs;
  const char* const names[kCases] = {"port open", "device gone", "waiting to reconnect"};
  for (int run = 1; run <= runs; ++run) {
    Case cases[kCases];
    for (int i = 0; i < kCases; ++i) cases[i].name = names[i];
    cases[1].pull = true;
    cases[2].pull = true;
    cases[2].reconnect = true;
    const double start = MonotonicMs();
    // Long enough for the opens, the settling, the measurement and the reconnect.
    const std::string script = "wait " + std::to_string(static_cast<int>(seconds * 1000 + 12000)) + "\n";
    bool ok = true;
    for (Case& c : cases) {
      c.dir = std::make_unique<WorkDir>();
      c.dir->Write("config.ini", "1;115200;0;250;");
      const auto scriptPath = c.dir->Write("idle.script", script);
      std::string error;
      c.device = SimDevice::Start(SimOptions{}, &error);
      if (!c.device) {
        std::cerr << "simulator: " << error << std::endl;
        return 1;
      }
      std::string port = c.device->DevicePath();
      if (c.reconnect) {
        port = (c.dir->Path() / "device").string();
        Relink(port, c.device->DevicePath());
      }
      std::vector<std::string> arguments{"--headless", "--script", scriptPath.string(), "--port", "COM1=" + port};
      if (c.reconnect) arguments.push_back("--reconnect");
      // Each keeps its history in its own folder, never in the user's.
      arguments.insert(arguments.end(), {"--history", (c.dir->Path() / "history.sqlite").string()});
      c.velnor = std::make_unique<ChildProcess>(VELNOR_BINARY, arguments, c.dir->Path());
    }
    for (Case& c : cases) {
      while (!HasOpen(c.velnor->Pid(), c.device->DevicePath()) && MonotonicMs() - start < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!HasOpen(c.velnor->Pid(), c.device->DevicePath())) {
        std::cout << "  run " << run << ": " << c.name << ": the program did not open the port" << std::endl;
        ok = false;
      }
    }
    // The descriptor shows in /proc as soon as the program's open() returns, before the open
    // is done (the lock, the terminal's settings, the receive worker). A device pulled then
    // is a device that could not be opened at the start: the program says so and keeps the
    // port closed, without waiting for it (a run seen with 3 threads and no reconnect). The
    // devices are pulled once the programs have had time to finish opening.
    SleepUntil(MonotonicMs() + kOpenSettleMs);
    for (Case& c : cases)
      if (c.pull) c.device->Unplug();
    const double pulled = MonotonicMs();
    if (!ok) continue;
    SleepUntil(pulled + 1000);
    for (Case& c : cases) c.before = SampleCpu(c.velnor->Pid());
    SleepUntil(pulled + 1000 + seconds * 1000);
    for (Case& c : cases) c.after = SampleCpu(c.velnor->Pid());
    std::optional<double> reconnect;
    Case& waiting = cases[2];
    std::string error;
    waiting.back = SimDevice::Start(SimOptions{}, &error);
    if (waiting.back) {
      Relink(waiting.dir->Path() / "device", waiting.back->DevicePath());
      reconnect = TimeToOpen(waiting.velnor->Pid(), waiting.back->DevicePath(), 2500);
    }

    std::cout << "  run " << run << ":";
    for (int i = 0; i < kCases; ++i) {
      Case& c = cases[i];
      const int status = c.velnor->Wait(20'000);
      while (const auto line = c.velnor->ReadLine(200))
        std::cout << " [" << c.name << " printed: " << line->text << "]";
      if (!c.before.ok || !c.after.ok || status != 0) {
        std::cout << " " << c.name << ": measurement failed (exit status " << status << ")";
        continue;
      }
      const double wall = (c.after.wallMs - c.before.wallMs) / 1000;
      const double stat = 100.0 * static_cast<double>(c.after.ticks - c.before.ticks) / ticksPerSecond / wall;
      const double ran = 100.0 * static_cast<double>(c.after.runNs - c.before.runNs) / 1e9 / wall;
      const double wakeups = static_cast<double>(c.after.switches - c.before.switches) / wall;
      byStat[i].push_back(stat);
      byRun[i].push_back(ran);
      std::cout << " " << c.name << " " << Fixed(stat, 2) << " % (utime+stime), " << Fixed(ran, 4) << " % (schedstat), "
                << Fixed(wakeups, 1) << " switches/s, " << c.after.threads << " threads;";
    }
    if (reconnect) {
      reconnectMs.push_back(*reconnect);
      std::cout << " device back to port open again " << Fixed(*reconnect, 1) << " ms;";
    } else {
      std::cout << " the returning device was not opened within 2.5 s" << (error.empty() ? "" : ": " + error) << ";";
    }
    std::cout << std::endl;
  }
  if (!reconnectMs.empty())
    std::cout << "  device back to port open again: " << Describe(Summarize(reconnectMs), 1, " ms") << std::endl;
  bool measured = false;
  for (int i = 0; i < kCases; ++i) {
    if (byStat[i].empty()) continue;
    measured = true;
    std::cout << "  " << names[i] << ", utime+stime: " << Describe(Summarize(byStat[i]), 2, " %") << "\n  " << names[i]
              << ", schedstat: " << Describe(Summarize(byRun[i]), 4, " %") << std::endl;
  }
  return measured ? 0 : 1;
}
