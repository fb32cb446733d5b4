// The program's serial options, run as a person types them: --list-ports and --reconnect.
#include <filesystem>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "sim/SimDevice.h"
#include "support/HeadlessRun.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

TEST_F(HeadlessRun, ListPortsShowsEveryComNameAndEnds) {
  std::string error;
  auto device = SimDevice::Start(SimOptions{}, &error);
  ASSERT_NE(device, nullptr) << error;
  const Outcome run =
      Run({"--list-ports", "--port", "COM3=" + device->DevicePath(), "--port", "COM4=" + (root_ / "gone").string()});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string out = "\n" + run.out;
  EXPECT_NE(out.find("\nCOM3  " + device->DevicePath() + "  --port  can open\n"), std::string::npos) << run.out;
  EXPECT_NE(out.find("\nCOM4  " + (root_ / "gone").string() +
                     "  --port  cannot open: no such device: is the adapter plugged in?\n"),
            std::string::npos)
      << run.out;
  // The host's own ports, whatever this machine has, one line per name.
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("COM", 0), 0u) << line;
  EXPECT_TRUE(WorkFiles().empty());

  const Outcome help = Run({"--help"});
  EXPECT_NE(help.out.find("--list-ports"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--reconnect"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("when all eight are held, the name of the device\nabsent longest"), std::string::npos)
      << help.out;
}

// COM1 is a link on the bench to whichever device is plugged in. After the first answer the
// device is pulled out and a new one put behind the link; the script asks again.
TEST_F(HeadlessRun, ReconnectReopensThePortWhenItsDeviceIsBack) {
  struct Case {
    bool reconnect;
    std::vector<std::string> boxes;
    const char* second;  // the count of sensor 1 at the end
    const char* config;
  };
  const fs::path link = root_ / "bench-com1";
  const std::string gone = "The serial port has gone, please check the hardware!\\nCOM1, " + link.string() +
                           ": unplugged or hung up; the port is closed";
  const Case cases[] = {
      // The port and rate that opened are kept, though the device was away at the close.
      {false, {"box: " + gone, "box: Cann't receive data, please check serial port!"}, " 0", "1;115200;0;250;"},
      {true, {}, " 1", "1;115200;0;250;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reconnect ? "--reconnect" : "without --reconnect");
    std::string error;
    auto first = SimDevice::Start(SimOptions{}, &error);
    ASSERT_NE(first, nullptr) << error;
    fs::remove(link);
    fs::create_symlink(first->DevicePath(), link);
    WriteConfig("1;115200;0;250;");
    std::vector<std::string> arguments{"--port", "COM1=" + link.string()};
    if (c.reconnect) arguments.push_back("--reconnect");

    Outcome run;
    std::thread program(
        [&] { run = RunScript("click 1010\nwait 2000\nclick 1011\nwait 600\ndump\nclose\n", arguments); });
    const auto start = std::chrono::steady_clock::now();
    while ((first->Sent().empty() || first->Sent()[0].bytes.empty()) && std::chrono::steady_clock::now() - start < 10s)
      std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(200ms);  // the first frame is taken
    // The new device is behind the link before the old one goes, so that the program never
    // follows the link to a terminal number another program may get meanwhile.
    auto second = SimDevice::Start(SimOptions{}, &error);
    ASSERT_NE(second, nullptr) << error;
    fs::remove(link);
    fs::create_symlink(second->DevicePath(), link);
    first->Unplug();
    program.join();

    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> boxes;
    std::istringstream lines(run.out);
    std::string dump;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("box: ", 0) == 0) boxes.push_back(line);
      if (line.rfind("dump: ", 0) == 0) dump = line.substr(6);
    }
    EXPECT_EQ(boxes, c.boxes);
    ASSERT_FALSE(dump.empty()) << run.out;
    const auto texts = nlohmann::json::parse(dump)["texts"];
    EXPECT_EQ(texts["1038"], " 1") << "sensor 0, from the first device";
    EXPECT_EQ(texts["1039"], c.second) << "sensor 1, after the first device went";
    EXPECT_EQ(Config(), c.config);
    EXPECT_EQ(second->Sent().size(), c.reconnect ? 1u : 0u);
  }
}

}  // namespace
