// timing-latency: how soon a reply's frame is stored after its last byte is on the line,
// beside a minimal pyserial client that reads the same reply until a 50 ms gap.
//
// Both read from the simulated device, answering at once, which notes the moment its write()
// of each frame returns. The program runs inside this tool (its own libraries, a
// minimal host and the real clock), with a stopwatch on the main dialog's window procedure:
// the moment the intake has handled WM_FRAME_RECEIVED, and the moment the paint that follows
// has ended. The client is bench/timing/minimal_client.py, run by Debian's python3 with
// python3-serial; it prints the moment its read returned. Every moment is CLOCK_MONOTONIC.
//
// Both wait out the 50 ms gap that ends a read, so both latencies are about 50 ms; the ratio
// says what the program adds on top of the gap compared with the simplest client.
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>

#include "ChildProcess.h"
#include "Figures.h"
#include "Monotonic.h"
#include "Options.h"
#include "TimedMainDlg.h"
#include "platform/process/Clock.h"
#include "platform/serial/SerialPortNames.h"
#include "platform/window/Input.h"
#include "platform/window/Runtime.h"
#include "res/ProgramResourceProvider.h"
#include "sim/SimDevice.h"
#include "support/TestHost.h"
#include "support/WorkDir.h"

namespace {

constexpr int kSensor0Button = 1010;

// A device that answers every request at once with a frame of `length` samples.
std::unique_ptr<SimDevice> StartDevice(int length, std::string& failure) {
  SimOptions options;
  options.frameLength = length;
  options.replyDelay = std::chrono::milliseconds(0);
  std::string error;
  auto device = SimDevice::Start(options, &error);
  if (!device) failure = "no simulated device: " + error;
  return device;
}

// When the write of each frame's last byte returned, in request order (ms on the monotonic clock).
std::vector<double> WriteTimes(const SimDevice& device) {
  std::vector<double> times;
  for (const SentFrame& sent : device.Sent())
    if (sent.sensor != SimDevice::kStray && sent.writtenAt != std::chrono::steady_clock::time_point{})
      times.push_back(std::chrono::duration<double, std::milli>(sent.writtenAt.time_since_epoch()).count());
  return times;
}

struct Side {
  std::vector<double> latencies;  // last byte to the frame stored (or the read returned)
  std::vector<double> paints;     // last byte to the end of the paint (the program only)
  std::string failure;
};

Side MeasureProgram(int frames, int length) {
  Side side;
  WorkDir dir;
  dir.Write("config.ini", "1;115200;0;250;");
  ScopedCurrentDir cwd(dir.Path());
  const auto device = StartDevice(length, side.failure);
  if (!device) return side;
  Settings settings;
  settings.names = std::make_shared<SerialPortNames>(SerialPortNames::HostRoots());
  settings.names->Assign(1, device->DevicePath());

  TestHost host;
  RealClock clock;
  Runtime runtime(host, clock, ProgramResources(), "velnor");
  auto pumpFor = [&](int ms) { runtime.PumpUntil([] { return false; }, clock.Now() + std::chrono::milliseconds(ms)); };
  {
    TimedMainDlg dlg(settings);
    host.body = [&](CDialog&) {
      pumpFor(200);
      for (int i = 0; i < frames; ++i) {
        const std::size_t painted = dlg.paints.size();
        ClickButton(dlg, kSensor0Button);
        if (!runtime.PumpUntil([&] { return dlg.paints.size() > painted; }, clock.Now() + std::chrono::seconds(2))) {
          side.failure = "no frame stored and painted within 2 s";
          return;
        }
        pumpFor(150);  // timer 1 notices the answer; the next request starts on a quiet line
      }
    };
    dlg.DoModal();

    const std::vector<double> writes = WriteTimes(*device);
    if (side.failure.empty() && (writes.size() != dlg.intakes.size() || dlg.intakes.size() != dlg.paints.size()))
      side.failure = std::to_string(writes.size()) + " frames written, " + std::to_string(dlg.intakes.size()) +
                     " stored, " + std::to_string(dlg.paints.size()) + " painted";
    if (!host.boxes.empty()) side.failure = "the program showed a message box";
    for (std::size_t i = 0; side.failure.empty() && i < writes.size(); ++i) {
      if (dlg.intakes[i].bytes != static_cast<WPARAM>(length) + 1) side.failure = "a frame reached the intake split";
      side.latencies.push_back(dlg.intakes[i].at - writes[i]);
      side.paints.push_back(dlg.paints[i] - writes[i]);
    }
  }
  return side;
}

Side MeasureClient(const std::string& python, int frames, int length, const std::string& mode) {
  Side side;
  WorkDir dir;
  const auto device = StartDevice(length, side.failure);
  if (!device) return side;
  ChildProcess client(python, {MINIMAL_CLIENT, device->DevicePath(), std::to_string(frames), mode}, dir.Path());
  const auto ready = client.ReadLine(10'000);
  if (!ready || ready->text != "ready") {
    side.failure = "the Python client did not start (is python3-serial installed for " + python + "?)";
    return side;
  }
  std::vector<double> returns;
  for (int i = 0; i < frames; ++i) {
    const auto line = client.ReadLine(5'000);
    if (!line) break;
    std::istringstream fields(line->text);
    double seconds = 0;
    int bytes = 0;
    fields >> seconds >> bytes;
    if (mode == "gap" && bytes != length + 1)
      side.failure = "the client's read held " + std::to_string(bytes) + " bytes";
    returns.push_back(seconds * 1000);
  }
  client.Wait(5'000);
  const std::vector<double> writes = WriteTimes(*device);
  if (writes.size() != returns.size() && side.failure.empty())
    side.failure =
        std::to_string(writes.size()) + " frames written, " + std::to_string(returns.size()) + " reads returned";
  for (std::size_t i = 0; side.failure.empty() && i < writes.size(); ++i)
    side.latencies.push_back(returns[i] - writes[i]);
  return side;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options(argc, argv, {"--runs", "--frames", "--length", "--python"});
  const int runs = static_cast<int>(options.Number("--runs", 5));
  const int frames = static_cast<int>(options.Number("--frames", 20));
  const int length = static_cast<int>(options.Number("--length", 200));
  const std::string python = options.Text("--python", "/usr/bin/python3");

  std::cout << "latency: last byte of a " << length << "-sample frame on the line to the frame stored; " << frames
            << " frames per side per run, " << runs << " runs (per-run medians below)" << std::endl;
  std::vector<double> program, paint, paintOnly, client, ratios;
  for (int run = 1; run <= runs; ++run) {
    const Side ours = MeasureProgram(frames, length);
    const Side theirs = MeasureClient(python, frames, length, "gap");
    if (!ours.failure.empty() || !theirs.failure.empty()) {
      std::cout << "  run " << run << " failed: " << (ours.failure.empty() ? theirs.failure : ours.failure)
                << std::endl;
      continue;
    }
    const Summary stored = Summarize(ours.latencies);
    const Summary painted = Summarize(ours.paints);
    const Summary read = Summarize(theirs.latencies);
    std::vector<double> paintTimes;
    for (std::size_t i = 0; i < ours.paints.size(); ++i) paintTimes.push_back(ours.paints[i] - ours.latencies[i]);
    program.push_back(stored.median);
    paint.push_back(painted.median);
    paintOnly.push_back(Summarize(paintTimes).median);
    client.push_back(read.median);
    ratios.push_back(stored.median / read.median);
    std::cout << "  run " << run << ": program stored " << Describe(stored, 2, " ms") << "; painted median "
              << Fixed(painted.median, 2) << " ms; client read returned " << Describe(read, 2, " ms") << "; ratio "
              << Fixed(stored.median / read.median, 3) << std::endl;
  }
  if (program.empty()) return 1;
  std::cout << "  program, last byte to frame stored: " << Describe(Summarize(program), 2, " ms")
            << "\n  program, last byte to end of paint: " << Describe(Summarize(paint), 2, " ms")
            << "\n  program, the paint itself (end of intake to end of paint): "
            << Describe(Summarize(paintOnly), 2, " ms")
            << "\n  client, last byte to read returned: " << Describe(Summarize(client), 2, " ms")
            << "\n  ratio program / client: " << Describe(Summarize(ratios), 3, "") << std::endl;

  // The client exactly as first written, with pyserial's inter_byte_timeout: shown once.
  const Side asWritten = MeasureClient(python, 3, length, "as-written");
  if (asWritten.failure.empty())
    std::cout
        << "  client as first written (inter_byte_timeout=0.05, read(255), timeout=1 s): last byte to read returned "
        << Describe(Summarize(asWritten.latencies), 1, " ms")
        << "; pyserial 3.5 does not end a read at the gap on Linux, only at the 1 s timeout" << std::endl;
  else
    std::cout << "  client as first written: " << asWritten.failure << std::endl;
  return 0;
}
