// COMn names: which device each one opens, over a host's ports built as sysfs, /dev and udev
// show them; and the lines of `velnor --list-ports`.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files/Files.h"
#include "platform/process/FileDescriptor.h"
#include "platform/serial/ComNumberTable.h"
#include "platform/serial/SerialPortListing.h"
#include "platform/serial/SerialPortNames.h"
#include "support/Capabilities.h"
#include "support/FakeSerialHost.h"
#include "support/Pty.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Usb = FakeSerialHost::Usb;

// This adapter and the next are the same model and differ only in serial number and USB socket.
// Their ids below differ only in that serial.
const Usb kFtdi{
    "ttyUSB0", "1-2", "0403:6001", "A9XYZ", "FT232R USB UART", "ftdi_sio", "usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0"};
// It has the same tty as kFtdi, so after kFtdi is pulled out it can appear as ttyUSB0 and must
// still get a name of its own.
const Usb kOtherFtdi{
    "ttyUSB0", "1-3", "0403:6001", "B7QRS", "FT232R USB UART", "ftdi_sio", "usb-FTDI_FT232R_USB_UART_B7QRS-if00-port0"};
const Usb kArduino{"ttyACM0",
                   "1-4",
                   "2341:0043",
                   "85734323",
                   "Arduino Uno",
                   "cdc_acm",
                   "usb-Arduino__www.arduino.cc__0043_85734323-if00"};
// The serial number field is empty, so nothing but its socket, "1-5", tells this adapter apart.
const Usb kCh340{"ttyUSB0", "1-5", "1a86:7523", "", "USB Serial", "ch341", "usb-1a86_USB_Serial-if00-port0"};

// The same device under another name, in another socket.
Usb Moved(Usb usb, const std::string& tty, const std::string& socket) {
  // `usb` is taken by value, so only the copy changes and the constants stay as they are.
  usb.tty = tty;
  usb.socket = socket;
  return usb;
}

// Eight different cables, ttyUSB0..ttyUSB7, and a ninth.
Usb Cable(int i) {
  // Each i gives its own tty, socket "2-(i+1)" and serial "SER<i>", so Cable(0)..Cable(8) are nine
  // distinct devices. The last field is empty, which the listing shows as "-".
  return {"ttyUSB" + std::to_string(i),
          "2-" + std::to_string(i + 1),
          "0403:6001",
          "SER" + std::to_string(i),
          "FT232R",
          "ftdi_sio",
          ""};
}

// What the kernel makes of these devices, as the file of names keeps them.
const std::string kFtdiId = "usb:0403:6001:serial=A9XYZ:if00";
// An id holds vendor:product, serial and interface but no tty, so a cable that comes back under
// another tty still matches its line.
const std::string kOtherFtdiId = "usb:0403:6001:serial=B7QRS:if00";
const std::string kArduinoId = "usb:2341:0043:serial=85734323:if00";

// Ports are looked up as an ordinary user would, without root's right to read everything.
constexpr std::initializer_list<int> kRootOnly = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

// The wall clock of the names' last-seen times: it moves only when a test moves it.
constexpr ComNumberTable::Seconds kStart = 1'800'000'000;
// This is a global because the clock lambda given to names_ captures nothing. The fixture resets
// it to kStart, so a test that moves the clock leaves the next one at kStart.
ComNumberTable::Seconds g_now = kStart;
// The table of the test that runs, for the steps that start the program again.
SerialPortNames* g_names = nullptr;

class ComNames : public ::testing::Test {
 protected:
  // g_names must point at this table before any step runs, because kRestart dereferences it.
  ComNames() {
    g_now = kStart;
    names_.SetReport([this](const std::string& line) { said_.push_back(line); });
    g_names = &names_;
  }
  // Cleared so that g_names never points at the table of a finished test.
  ~ComNames() override { g_names = nullptr; }

  // COM number -> the tty it opens, for every name that opens something.
  std::map<int, std::string> Mapped() {
    // CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH stay dropped while `user` lives. This makes the
    // fake host's file permissions apply as they would for an ordinary account.
    WithoutCapabilities user(kRootOnly);
    std::map<int, std::string> mapped;
    // Only COM1..COM8 are asked for, and a name that opens nothing is left out, so an empty map
    // means no name opens anything.
    for (int n = 1; n <= 8; ++n) {
      if (const auto path = names_.PathOf(n)) {
        // Every device must resolve inside the fake root's dev folder. Only the file name is kept,
        // so the expected maps do not depend on the temporary root.
        EXPECT_EQ(fs::path(*path).parent_path(), host_.Root() / "dev") << *path;
        mapped[n] = fs::path(*path).filename().string();
      }
    }
    return mapped;
  }

  FakeSerialHost host_;
  // names_ is declared after host_, so host_ is built first and its Roots() are ready here. The
  // clock lambda reads g_now at each call, so a step that moves g_now moves the table's time.
  SerialPortNames names_{host_.Roots(), [] { return g_now; }};
  std::vector<std::string> said_;  // the lines said about the file and the host
};

// One step of a scenario: a label for the failure trace, a change to the host, and the full COM
// number to tty map expected right after it.
struct Step {
  const char* what;
  std::function<void(FakeSerialHost&)> change;
  std::map<int, std::string> mapped;
};
struct NamesCase {
  const char* name;
  std::vector<Step> steps;
};
// Lets gtest print a case by its name.
void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.name; }

class ComNamesOverTime : public ComNames, public ::testing::WithParamInterface<NamesCase> {};

// Each step changes the host, and the names are looked up afresh, in the same process.
TEST_P(ComNamesOverTime, StayWithTheirDevices) {
  // All steps act on one host and one table in order, so each expected map depends on every
  // earlier step.
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(step.what);
    step.change(host_);
    EXPECT_EQ(Mapped(), step.mapped);
  }
}

// Gives the table its roots again through SetRoots, which these steps use as a new start of the
// program. It relies on g_names being set by the fixture constructor.
const auto kRestart = [](FakeSerialHost& host) { g_names->SetRoots(host.Roots()); };

INSTANTIATE_TEST_SUITE_P(
    Serial, ComNamesOverTime,
    ::testing::Values(
        NamesCase{"AFirstLookNumbersUsbAdaptersFirst",
                  {{"two adapters and an on-board port",
                    [](FakeSerialHost& h) {
                      // The on-board port is added first, yet the first look numbers the USB
                      // adapters first, ttyACM0 before ttyUSB0, and ttyS0 after them.
                      h.AddOnBoard("ttyS0", "serial8250", 4);
                      h.Plug(kFtdi);
                      h.Plug(kArduino);
                    },
                    {{1, "ttyACM0"}, {2, "ttyUSB0"}, {3, "ttyS0"}}}}},
        NamesCase{"AnAdapterPluggedInLateIsThereAtOnce",
                  {{"an on-board port only", [](FakeSerialHost& h) { h.AddOnBoard("ttyS0", "serial8250", 4); }, {{1, "ttyS0"}}},
                   {"a cable plugged in", [](FakeSerialHost& h) { h.Plug(kFtdi); }, {{1, "ttyS0"}, {2, "ttyUSB0"}}}}},
        NamesCase{"ACableReplugsAsTtyUSB1InAnotherSocket",
                  {{"the cable", [](FakeSerialHost& h) { h.Plug(kFtdi); }, {{1, "ttyUSB0"}}},
                   {"pulled out", [](FakeSerialHost& h) { h.Unplug(kFtdi); }, {}},
                   {"another cable takes its tty", [](FakeSerialHost& h) { h.Plug(kOtherFtdi); }, {{2, "ttyUSB0"}}},
                   {"the first cable back, elsewhere", [](FakeSerialHost& h) { h.Plug(Moved(kFtdi, "ttyUSB1", "1-6")); },
                    {{1, "ttyUSB1"}, {2, "ttyUSB0"}}},
                   {"a restart", kRestart, {{1, "ttyUSB1"}, {2, "ttyUSB0"}}}}},
        NamesCase{"AnAcmBoardBesideAUsbCableTakesTheNextName",
                  {{"the cable", [](FakeSerialHost& h) { h.Plug(kFtdi); }, {{1, "ttyUSB0"}}},
                   {"the board beside it", [](FakeSerialHost& h) { h.Plug(kArduino); }, {{1, "ttyUSB0"}, {2, "ttyACM0"}}},
                   {"a restart", kRestart, {{1, "ttyUSB0"}, {2, "ttyACM0"}}},
                   {"the cable out, a restart", [](FakeSerialHost& h) {
                      // The cable is unplugged before the restart, so the restarted table never
                      // sees it. COM1 stays held for it, and the board keeps COM2.
                      h.Unplug(kFtdi);
                      kRestart(h);
                    },
                    {{2, "ttyACM0"}}}}},
        NamesCase{"AnAdapterWithoutSerialNumberIsKnownByItsSocket",
                  {{"in its socket", [](FakeSerialHost& h) { h.Plug(kCh340); }, {{1, "ttyUSB0"}}},
                   {"in another socket", [](FakeSerialHost& h) {
                      // With no serial number, a new socket makes this a new device, so it takes
                      // COM2. Plugging the original back into "1-5" gives COM1 again.
                      h.Unplug(kCh340);
                      h.Plug(Moved(kCh340, "ttyUSB0", "1-7"));
                    },
                    {{2, "ttyUSB0"}}},
                   {"back in its socket", [](FakeSerialHost& h) {
                      // The moved copy is unplugged first, since that is the one the previous step
                      // plugged in.
                      h.Unplug(Moved(kCh340, "ttyUSB0", "1-7"));
                      h.Plug(kCh340);
                    },
                    {{1, "ttyUSB0"}}}}},
        NamesCase{"OnBoardPortsWithAUartWhateverTheUserMayRead",
                  {{"a UART, an empty line, one on serial-base, one whose type only root may read, one without type",
                    [](FakeSerialHost& h) {
                      // The expected map keeps ttyS0, ttyS3 and ttyS4, numbered in that order, and
                      // leaves out ttyS1 and ttyS2.
                      h.AddOnBoard("ttyS0", "serial8250", 4);
                      h.AddOnBoard("ttyS1", "serial8250", 0);
                      h.AddOnBoard("ttyS2", "port", 0);
                      h.AddOnBoard("ttyS3", "serial8250", 4, false);
                      h.AddOnBoard("ttyS4", "serial8250", std::nullopt);
                    },
                    {{1, "ttyS0"}, {2, "ttyS3"}, {3, "ttyS4"}}}}},
        NamesCase{"WhenEightNamesAreHeldANewcomerTakesTheOneGivenLongestAgo",
                  {{"eight cables",
                    [](FakeSerialHost& h) {
                      // Cables plugged in as 0..7 get COM1..COM8 in the same order.
                      for (int i = 0; i < 8; ++i) h.Plug(Cable(i));
                    },
                    {{1, "ttyUSB0"}, {2, "ttyUSB1"}, {3, "ttyUSB2"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"},
                     {7, "ttyUSB6"}, {8, "ttyUSB7"}}},
                   {"a ninth: no name left", [](FakeSerialHost& h) { h.Plug(Cable(8)); },
                    {{1, "ttyUSB0"}, {2, "ttyUSB1"}, {3, "ttyUSB2"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"},
                     {7, "ttyUSB6"}, {8, "ttyUSB7"}}},
                   {"the third and the first out: the ninth takes the name given longest ago",
                    [](FakeSerialHost& h) {
                      // g_now never moves in this case, so every device shares the same last-seen
                      // time. The tie goes to the name given longest ago, COM1, which cable 0 got
                      // before cable 2 got COM3. Back again, cable 0 takes the freed COM3.
                      h.Unplug(Cable(2));
                      h.Unplug(Cable(0));
                    },
                    {{1, "ttyUSB8"}, {2, "ttyUSB1"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"}, {7, "ttyUSB6"},
                     {8, "ttyUSB7"}}},
                   {"the first back: it takes the third's", [](FakeSerialHost& h) { h.Plug(Cable(0)); },
                    {{1, "ttyUSB8"}, {2, "ttyUSB1"}, {3, "ttyUSB0"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"},
                     {7, "ttyUSB6"}, {8, "ttyUSB7"}}}}},
        NamesCase{"WhenEightNamesAreHeldANewcomerTakesTheNameOfTheDeviceAbsentLongest",
                  {{"eight cables",
                    [](FakeSerialHost& h) {
                      for (int i = 0; i < 8; ++i) h.Plug(Cable(i));
                    },
                    {{1, "ttyUSB0"}, {2, "ttyUSB1"}, {3, "ttyUSB2"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"},
                     {7, "ttyUSB6"}, {8, "ttyUSB7"}}},
                   {"the third out", [](FakeSerialHost& h) { h.Unplug(Cable(2)); },
                    {{1, "ttyUSB0"}, {2, "ttyUSB1"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"}, {7, "ttyUSB6"},
                     {8, "ttyUSB7"}}},
                   {"an hour later, the first still in use", [](FakeSerialHost&) { g_now += 3600; },
                    {{1, "ttyUSB0"}, {2, "ttyUSB1"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"}, {7, "ttyUSB6"},
                     {8, "ttyUSB7"}}},
                   {"the first out, and a restart",
                    [](FakeSerialHost& h) {
                      // Cable 2 was last present at kStart, while cable 0 was present at the
                      // lookup an hour later. After this restart, the ninth cable takes COM3,
                      // whose device has been absent longest, and cable 0 still finds COM1 waiting
                      // when it returns.
                      g_now += 60;
                      h.Unplug(Cable(0));
                      kRestart(h);
                    },
                    {{2, "ttyUSB1"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"}, {7, "ttyUSB6"}, {8, "ttyUSB7"}}},
                   {"a ninth: it takes the third's name, absent longest, not the first's, given longest ago",
                    [](FakeSerialHost& h) { h.Plug(Cable(8)); },
                    {{2, "ttyUSB1"}, {3, "ttyUSB8"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"}, {7, "ttyUSB6"},
                     {8, "ttyUSB7"}}},
                   {"the first back: it still has its own", [](FakeSerialHost& h) { h.Plug(Cable(0)); },
                    {{1, "ttyUSB0"}, {2, "ttyUSB1"}, {3, "ttyUSB8"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"},
                     {7, "ttyUSB6"}, {8, "ttyUSB7"}}}}}),
    [](const ::testing::TestParamInfo<NamesCase>& param) { return std::string(param.param.name); });

// The exact bytes of the file: a comment, the COMn lines, a second comment, then one "seen" line
// per device at kStart, the time the clock held at the lookup.
TEST_F(ComNames, AreKeptInASmallFileThatAnotherProcessReads) {
  host_.Plug(kFtdi);
  host_.Plug(kArduino);
  EXPECT_EQ(Mapped(), (std::map<int, std::string>{{1, "ttyACM0"}, {2, "ttyUSB0"}}));
  const auto file = ReadWholeFile(host_.Assignments().string());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file,
            "# COM names of the serial devices this account has used with velnor: one line each, COMn and the device.\n"
            "COM1 usb:2341:0043:serial=85734323:if00\n"
            "COM2 usb:0403:6001:serial=A9XYZ:if00\n"
            "# When each device was last seen plugged in (seconds since 1970): when all eight names are held, a new "
            "device takes the name of the one absent longest.\n"
            "seen 1800000000 usb:2341:0043:serial=85734323:if00\n"
            "seen 1800000000 usb:0403:6001:serial=A9XYZ:if00\n");
  // said_[0] is streamed only when the check fails, that is, only when there is a line to show.
  EXPECT_TRUE(said_.empty()) << said_[0];

  // Another program's numbers, as it wrote them: followed here at the next lookup.
  ASSERT_TRUE(WriteWholeFile(host_.Assignments().string(),
                             "COM5 usb:0403:6001:serial=A9XYZ:if00\nCOM6 usb:2341:0043:serial=85734323:if00\n"));
  // The file is read again at each lookup, so the other program's COM5 and COM6 replace the
  // numbers given before.
  EXPECT_EQ(Mapped(), (std::map<int, std::string>{{5, "ttyUSB0"}, {6, "ttyACM0"}}));
}

// --port COM1=PATH, and --simulate, which maps COM1 the same way: the path wins for the run,
// and the device that COM1 belongs to keeps it, in the file too; a device first seen in such a
// run takes the name it would have taken without it.
TEST_F(ComNames, APathFromTheCommandLineWinsUntilClearedAndTakesNoNameFromADevice) {
  // The FTDI is plugged in before --port is given and is not looked up before it, so its first
  // name is chosen while COM1 is shadowed.
  host_.Plug(kFtdi);
  const std::string path = "/nonexistent/velnor-com1";
  names_.Assign(1, path);
  EXPECT_EQ(names_.PathOf(1), path);
  // It must take COM1, the name it would have got without --port, so PathOf(2) opens nothing.
  EXPECT_EQ(names_.PathOf(2), std::nullopt) << "the new device took a name for good because --port shadows COM1";
  const auto map = names_.Mapping();
  ASSERT_EQ(map.entries.size(), 1u);
  // The single entry is COM1, marked as coming from the command line, and it still names the
  // shadowed device.
  EXPECT_TRUE(map.entries[0].fromCommandLine);
  ASSERT_TRUE(map.entries[0].port.has_value()) << "the device that keeps COM1 is not named";
  EXPECT_EQ(map.entries[0].port->name, "ttyUSB0");
  EXPECT_EQ(PortListing(names_),
            std::vector<std::string>{"COM1  " + path +
                                     "  --port  cannot open: no such device: is the adapter plugged in?"
                                     "  (shadows " +
                                     host_.Dev("ttyUSB0").string() + ", which keeps COM1)"});
  // The file gives COM1 to the FTDI's id, although this run opens the path instead.
  EXPECT_NE(ReadWholeFile(host_.Assignments().string()).value_or("").find("COM1 " + kFtdiId + "\n"), std::string::npos);

  // A device that has COM1 already keeps it through another such run.
  names_.Clear();
  // Clear drops the --port path, and kRestart gives the roots again, as a new run would.
  kRestart(host_);
  names_.Assign(1, path);
  // The board arrives while COM1 is shadowed again. The FTDI holds COM1 in the file, so the board
  // takes COM2.
  host_.Plug(kArduino);
  EXPECT_EQ(names_.PathOf(2), host_.Dev("ttyACM0").string());
  names_.Clear();
  kRestart(host_);
  EXPECT_EQ(Mapped(), (std::map<int, std::string>{{1, "ttyUSB0"}, {2, "ttyACM0"}}));
  // Numbers outside 1..8 open nothing.
  EXPECT_EQ(names_.PathOf(0), std::nullopt);
  EXPECT_EQ(names_.PathOf(9), std::nullopt);
}

TEST(SerialPortNames, HostPortsAreUsbAdaptersInNaturalOrderThenOnBoardPorts) {
  // A private tree in the temporary folder, named with the process id and laid out as
  // /sys/class/tty is: a "devices" folder, and a "device" link from each tty entry.
  const fs::path tty = fs::temp_directory_path() / ("velnor-sys-class-tty-" + std::to_string(::getpid()));
  fs::remove_all(tty);
  // Three USB ports, each with a usb folder holding an idVendor file and a link to it, created in
  // an order unlike the expected result.
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0"}) {
    fs::create_directories(tty / "devices" / name / "usb");
    std::ofstream(tty / "devices" / name / "usb" / "idVendor") << "0403\n";
    fs::create_directories(tty / name);
    fs::create_directory_symlink(tty / "devices" / name / "usb", tty / name / "device");
  }
  fs::create_directories(tty / "devices" / "serial-1");  // no driver link: not an empty 8250 port
  fs::create_directories(tty / "ttyS1");
  fs::create_directory_symlink(tty / "devices" / "serial-1", tty / "ttyS1" / "device");
  // tty0 has no device link, and ttyS9's link points at a folder that is never made. Neither
  // appears in the result.
  fs::create_directories(tty / "tty0");  // a virtual terminal: no device
  fs::create_directories(tty / "ttyS9");
  fs::create_directory_symlink(tty / "devices" / "gone", tty / "ttyS9" / "device");  // dangling

  // The by-id root names a folder that does not exist. "/dev" shows up only as the start of each
  // path found.
  HostPortRoots roots{tty.string(), "/dev", (tty / "no-by-id").string()};
  std::vector<std::string> paths;
  const HostPortList found = FindHostPorts(roots);
  for (const HostPort& port : found.ports) paths.push_back(port.path);
  // USB ports come first, sorted by name with numbers compared as numbers (ttyUSB2 before
  // ttyUSB10), then ttyS1.
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS1"}));
  // A missing by-id folder leaves the problem empty.
  EXPECT_EQ(found.problem, "") << "a host without by-id links has nothing wrong";
  roots.sysClassTty = (tty / "missing").string();
  // With the class folder missing, nothing is listed, and the problem carries that path and the
  // system's error text.
  const HostPortList none = FindHostPorts(roots);
  EXPECT_TRUE(none.ports.empty());
  EXPECT_EQ(none.problem, "cannot list the serial ports in " + roots.sysClassTty + ": No such file or directory");
  fs::remove_all(tty);
}

TEST(SerialPortNames, NumbersAreKeptUnderTheUsersConfigurationFolder) {
  // Gives the variable's current value, or nullopt when it is unset, so it can be put back after
  // the cases.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto xdg = saved("XDG_CONFIG_HOME"), home = saved("HOME");
  struct Case {
    const char* xdg;
    const char* home;
    const char* file;
  };
  // XDG_CONFIG_HOME is used only when it holds an absolute path. Unset, empty or relative, it
  // gives way to HOME/.config, and the file is velnor/com-ports inside that folder.
  const Case cases[] = {
      {"/srv/bench/config", "/home/op", "/srv/bench/config/velnor/com-ports"},
      {nullptr, "/home/op", "/home/op/.config/velnor/com-ports"},
      {"", "/home/op", "/home/op/.config/velnor/com-ports"},
      {"relative/config", "/home/op", "/home/op/.config/velnor/com-ports"},  // relative: to be ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "unset");
    // Each case sets or unsets XDG_CONFIG_HOME and sets HOME, then calls HostRoots() again.
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(SerialPortNames::HostRoots().assignments, c.file);
    // The sysfs root is the same whatever the two variables hold.
    EXPECT_EQ(SerialPortNames::HostRoots().sysClassTty, "/sys/class/tty");
  }
  // Both variables are restored, and unset if they were unset, so later tests see the environment
  // they started with.
  xdg ? ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

// ----- the file of names in every state it may be found in -----

const auto kPlug = [](Usb usb) { return [usb](FakeSerialHost& h) { h.Plug(usb); }; };
// kPlug and kUnplug capture the Usb by value, so each step keeps its own copy of the device.
const auto kUnplug = [](Usb usb) { return [usb](FakeSerialHost& h) { h.Unplug(usb); }; };

// Adapter A is named, pulled out, and a different adapter B is plugged in under A's tty: B must
// never open as A's name (its frames would be stored as A's). A comes back elsewhere.
std::vector<Step> AThenB() {
  // A is kFtdi and B is kOtherFtdi, each on ttyUSB0 in turn. The expected maps hold even when the
  // file cannot be read or written, since names are kept for the run.
  return {{"A plugged in", kPlug(kFtdi), {{1, "ttyUSB0"}}},
          {"A pulled out", kUnplug(kFtdi), {}},
          {"B plugged in", kPlug(kOtherFtdi), {{2, "ttyUSB0"}}},
          {"A back as ttyUSB1", kPlug(Moved(kFtdi, "ttyUSB1", "1-6")), {{1, "ttyUSB1"}, {2, "ttyUSB0"}}}};
}

// The file holds `text` with permissions `mode`.
std::function<void(FakeSerialHost&)> FileHolding(std::string text, fs::perms mode = fs::perms(0644)) {
  // The folder is made first, and the text is written in binary so CR and NUL bytes reach the file
  // unchanged. The mode is set last, so a mode that denies writing does not stop this write.
  return [text, mode](FakeSerialHost& h) {
    fs::create_directories(h.Assignments().parent_path());
    std::ofstream(h.Assignments(), std::ios::binary) << text;
    fs::permissions(h.Assignments(), mode);
  };
}

// At the end, the file is as it was, bytes and permissions.
std::function<void(FakeSerialHost&)> FileStill(std::string text, fs::perms mode) {
  // Compares the mode and the bytes with what FileHolding put there.
  return [text, mode](FakeSerialHost& h) {
    EXPECT_EQ(fs::status(h.Assignments()).permissions(), mode);
    EXPECT_EQ(ReadWholeFile(h.Assignments().string()), text);
  };
}

// One state of the file: how it is made, the steps run on it, the expected start of the one line
// reported, and a check of the file afterwards.
struct FileCase {
  const char* name;
  std::function<void(FakeSerialHost&)> state;  // the file at the start
  std::vector<Step> steps;
  const char* said;                            // the one line said about it; empty: nothing
  std::function<void(FakeSerialHost&)> check;  // what is left of it
};
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class ComNamesFile : public ComNames, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ComNamesFile, HoldsTheNamesWhateverStateItIsIn) {
  const FileCase& c = GetParam();
  // The state is made before the first lookup, so that lookup finds the file as it was set up.
  c.state(host_);
  for (const Step& step : c.steps) {
    SCOPED_TRACE(step.what);
    step.change(host_);
    EXPECT_EQ(Mapped(), step.mapped);
  }
  std::string said = c.said;
  const std::string path = host_.Assignments().string();
  // Each "FILE" in the expected line stands for this host's file path and is replaced before
  // comparing.
  for (std::string::size_type at; (at = said.find("FILE")) != std::string::npos;) said.replace(at, 4, path);
  if (said.empty()) {
    EXPECT_EQ(said_, std::vector<std::string>{});
  } else {
    // However many lookups the steps make, the problem is reported once per process.
    ASSERT_EQ(said_.size(), 1u) << "said once in the process, however often the names are looked up";
    // rfind(said, 0) == 0 tests for a prefix, so the expected text can stop before the system's
    // error message.
    EXPECT_EQ(said_[0].rfind(said, 0), 0u) << said_[0];
  }
  c.check(host_);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Serial, ComNamesFile,
    ::testing::Values(
        FileCase{"ALineEndingInCarriageReturnKeepsItsDevice", FileHolding("COM2 " + kFtdiId + "\r\nCOM1 " + kArduinoId + "\r\n"),
                 {{"the cable", kPlug(kFtdi), {{2, "ttyUSB0"}}}}, "",
                 [](FakeSerialHost& h) {
                   // The cable got COM2 from its CR-ended line, and no COM3 was written for it.
                   const std::string text = ReadWholeFile(h.Assignments().string()).value_or("");
                   EXPECT_EQ(text.find("COM3"), std::string::npos) << text;
                 }},
        FileCase{"TrailingBlanksKeepTheirDevice", FileHolding("  COM2\t" + kFtdiId + " \t \nCOM1 " + kArduinoId + "  \n"),
                 {{"the cable", kPlug(kFtdi), {{2, "ttyUSB0"}}}, {"the board", kPlug(kArduino), {{1, "ttyACM0"}, {2, "ttyUSB0"}}}},
                 "", [](FakeSerialHost&) {}},
        FileCase{"ANulDropsNoLaterLine", FileHolding("COM1 " + kArduinoId + "\n\0\0\nCOM3 "s + kFtdiId + "\n"),
                 {{"the cable", kPlug(kFtdi), {{3, "ttyUSB0"}}}}, "",
                 [](FakeSerialHost& h) {
                   // Both the line before the NUL bytes and the line after them are still in the
                   // file.
                   const std::string text = ReadWholeFile(h.Assignments().string()).value_or("");
                   EXPECT_NE(text.find("COM1 " + kArduinoId + "\n"), std::string::npos) << text;
                   EXPECT_NE(text.find("COM3 " + kFtdiId + "\n"), std::string::npos) << text;
                 }},
        FileCase{"AnUnreadableFileIsSaidAndLeftAsItIs", FileHolding("COM3 " + kFtdiId + "\n", fs::perms::none),
                 {{"the cable, named for this run", kPlug(kFtdi), {{1, "ttyUSB0"}}},
                  {"the board", kPlug(kArduino), {{1, "ttyUSB0"}, {2, "ttyACM0"}}}},
                 "COM names: cannot read FILE: Permission denied; devices are named for this run only, and the file is "
                 "left as it is",
                 FileStill("COM3 " + kFtdiId + "\n", fs::perms::none)},
        FileCase{"AWriteOnlyFileIsNotRewrittenWithoutItsEntries",
                 FileHolding("COM3 " + kFtdiId + "\nCOM5 " + kArduinoId + "\n", fs::perms::owner_write),
                 {{"the cable and another", [](FakeSerialHost& h) {
                     // The file cannot be read, so for this run the two adapters get COM1 and
                     // COM2, although the file gives the first one COM3.
                     h.Plug(kFtdi);
                     h.Plug(Moved(kOtherFtdi, "ttyUSB1", "1-3"));
                   },
                   {{1, "ttyUSB0"}, {2, "ttyUSB1"}}}},
                 "COM names: cannot read FILE: Permission denied",
                 FileStill("COM3 " + kFtdiId + "\nCOM5 " + kArduinoId + "\n", fs::perms::owner_write)},
        FileCase{"AFolderUnderItsNameKeepsTheNamesForTheRun",
                 [](FakeSerialHost& h) { fs::create_directories(h.Assignments()); }, AThenB(),
                 "COM names: cannot read FILE: ",
                 [](FakeSerialHost& h) { EXPECT_TRUE(fs::is_directory(h.Assignments())); }},
        FileCase{"AFolderOfAnotherUserKeepsTheNamesForTheRun",
                 [](FakeSerialHost& h) {
                   fs::create_directories(h.Assignments().parent_path());
                   // The folder is given to another owner, so while Mapped() runs without DAC
                   // override the lookup cannot create the file in it. The chown itself needs
                   // privilege, which the ASSERT checks.
                   ASSERT_EQ(::chown(h.Assignments().parent_path().c_str(), 65534, 65534), 0);
                 },
                 AThenB(), "COM names: cannot write FILE: ",
                 [](FakeSerialHost& h) { EXPECT_FALSE(fs::exists(h.Assignments())); }},
        FileCase{"AReadOnlyFileKeepsTheNamesForTheRun", FileHolding("COM8 " + kArduinoId + "\n", fs::perms(0444)), AThenB(),
                 "COM names: cannot write FILE: ", FileStill("COM8 " + kArduinoId + "\n", fs::perms(0444))},
        FileCase{"AFileRemovedDuringTheRunIsWrittenAgainWithEveryName", FileHolding(""),
                 {{"A plugged in", kPlug(kFtdi), {{1, "ttyUSB0"}}},
                  {"A pulled out, the file removed", [](FakeSerialHost& h) {
                     // The file is removed after A was named. The next write must put back A's
                     // COM1 together with B's COM2.
                     h.Unplug(kFtdi);
                     fs::remove(h.Assignments());
                   },
                   {}},
                  {"B plugged in", kPlug(kOtherFtdi), {{2, "ttyUSB0"}}}},
                 "",
                 [](FakeSerialHost& h) {
                   const std::string text = ReadWholeFile(h.Assignments().string()).value_or("");
                   EXPECT_NE(text.find("COM1 " + kFtdiId + "\nCOM2 " + kOtherFtdiId + "\n"), std::string::npos) << text;
                 }}),
    [](const ::testing::TestParamInfo<FileCase>& param) { return std::string(param.param.name); });

// Another velnor gives COM1 to its board while this one looks its cable up: the other holds
// the lock on the folder (as every velnor does while it reads and writes the file), and this
// one waits for it, reads what it wrote, and gives its cable the next name. Both names are kept.
TEST_F(ComNames, TwoProgramsNamingAtOnceBothKeepTheirs) {
  host_.Plug(kFtdi);
  const fs::path folder = host_.Assignments().parent_path();
  fs::create_directories(folder);
  // This descriptor plays another velnor: it holds an exclusive flock on the folder that the
  // program locks while it reads and writes the file.
  FileDescriptor other(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(other);
  ASSERT_EQ(::flock(other.get(), LOCK_EX), 0);

  // The lookup runs on its own thread, since it blocks on the lock this thread holds.
  auto lookup = std::async(std::launch::async, [this] { return names_.PathOf(2); });
  // A lookup still running after 300 ms is waiting for the lock.
  EXPECT_EQ(lookup.wait_for(300ms), std::future_status::timeout) << "the names were given without the lock";
  // Written while the lock is held, as the other program would, giving COM1 to the board.
  ASSERT_TRUE(WriteWholeFile(host_.Assignments().string(), "COM1 " + kArduinoId + "\n"));
  // Closing the descriptor releases the flock and lets the lookup go on.
  other.reset();  // the other program is done

  // Having read COM1 as taken, the lookup gives the cable COM2.
  EXPECT_EQ(lookup.get(), host_.Dev("ttyUSB0").string());
  const std::string text = ReadWholeFile(host_.Assignments().string()).value_or("");
  EXPECT_NE(text.find("COM1 " + kArduinoId + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("COM2 " + kFtdiId + "\n"), std::string::npos) << text;
}

// The table's own rules, as text: a time for every device seen, readable by a program that
// knows only the COMn lines, and a file from before times were kept read as seen long ago.
TEST(ComNumberTable, KeepsWhenEachDeviceWasSeenInLinesOlderProgramsSkip) {
  // A file of COMn lines only, as from before times were kept: neither device has a seen time.
  ComNumberTable table = ComNumberTable::Parse("COM2 b\nCOM1 a\n");
  // Number takes the ids present and the time and returns the ids left without a name. Here "a"
  // already holds COM1, so none is left.
  EXPECT_EQ(table.Number({"a"}, 500), std::vector<std::string>{});
  // The COMn lines keep their parsed order, and only "a", which was present, gets a seen line.
  const std::string text = table.Format();
  EXPECT_NE(text.find("\nCOM2 b\nCOM1 a\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nseen 500 a\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("seen 500 b"), std::string::npos) << text;
  EXPECT_EQ(ComNumberTable::Parse(text), table);
  // A program that reads only "COMn DEVICE" lines, and skips every line that does not start
  // with "COM", finds the same names.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Every line that does not start with "COM" is skipped, as the older programs would skip it.
    if (line.rfind("COM", 0) != 0) continue;
    EXPECT_TRUE(line == "COM2 b" || line == "COM1 a") << line;
  }
  // One second short of kSeenStep after the last seen time, a's time is not rewritten, so the text
  // still parses to the same table.
  EXPECT_EQ(table.Number({"a"}, 500 + ComNumberTable::kSeenStep - 1), std::vector<std::string>{});
  EXPECT_EQ(ComNumberTable::Parse(text), table) << "a device in use rewrote its time within the step";

  // Every name held, by b (never seen with a time) and six seen at 1000: b's goes first.
  ComNumberTable full = ComNumberTable::Parse("COM1 a\nCOM2 b\nCOM3 c\nCOM4 d\nCOM5 e\nCOM6 f\nCOM7 g\nCOM8 h\n");
  // At 1000, every present device already has a name. b is absent, so it never gets a time.
  EXPECT_EQ(full.Number({"a", "c", "d", "e", "f", "g", "h"}, 1000), std::vector<std::string>{});
  // At 2000, i and j arrive with no name free. i takes COM2 from b, whose missing time counts as
  // seen long ago, and j, with no name left, is returned.
  EXPECT_EQ(full.Number({"a", "c", "d", "e", "f", "g", "h", "i", "j"}, 2000), std::vector<std::string>{"j"});
  EXPECT_EQ(full.NameOf("i"), ComName::FromNumber(2));
  EXPECT_EQ(full.NameOf("b"), std::nullopt);
}

// ----- velnor --list-ports -----

TEST_F(ComNames, TheListingShowsEachNameItsDeviceWhatItIsAndWhetherItMayBeOpened) {
  // getgrnam gives null when the group does not exist, and the access hint below names that group.
  const group* dialout = ::getgrnam("dialout");
  if (!dialout) GTEST_SKIP() << "no dialout group on this host";
  host_.Plug(kArduino);
  // The board is named, then unplugged, so COM1 stays held by an absent device; the listing shows
  // that device's id.
  ASSERT_EQ(Mapped(), (std::map<int, std::string>{{1, "ttyACM0"}}));
  host_.Unplug(kArduino);  // remembered, not present
  // Terminals behind the device nodes, as behind a real port's.
  const Pty onBoard, ftdi, ch340Node;
  host_.AddOnBoard("ttyS0", "serial8250", 4, true, onBoard.DevicePath());
  host_.Plug(kFtdi, ftdi.DevicePath());
  const Usb ch340 = Moved(kCh340, "ttyUSB1", "1-5");
  host_.Plug(ch340, ch340Node.DevicePath());
  // A device node as udev leaves it for the group that may use serial ports; this user is not
  // in that group.
  ASSERT_EQ(::chown(host_.Dev("ttyUSB1").c_str(), 65534, dialout->gr_gid), 0);
  fs::permissions(host_.Dev("ttyUSB1"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
  const fs::path link = host_.Root() / "bench-link";
  fs::create_symlink(host_.Dev("ttyS0"), link);
  // A symlink given as COM5 is listed with its resolved target after "->".
  names_.Assign(5, link.string());
  names_.Assign(6, (host_.Root() / "nothing-here").string());

  std::vector<std::string> lines;
  {
    WithoutCapabilities user(kRootOnly);
    // Skipped when the capabilities cannot be dropped, since the Permission denied line depends on
    // it.
    if (!user.Dropped()) GTEST_SKIP() << "cannot run without CAP_DAC_OVERRIDE";
    lines = PortListing(names_);
  }
  const std::string dev = (host_.Root() / "dev").string();
  // The absent board comes first, then the USB adapters before the on-board port, then the --port
  // names.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "COM1  not plugged in  (usb:2341:0043:serial=85734323:if00)",
                "COM2  " + dev +
                    "/ttyUSB0  usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0  ftdi_sio 0403:6001 "
                    "\"FT232R USB UART\"  can open",
                "COM3  " + dev +
                    "/ttyUSB1  usb-1a86_USB_Serial-if00-port0  ch341 1a86:7523 \"USB Serial\"  "
                    "cannot open: Permission denied: add your account to the 'dialout' group and log in again",
                "COM4  " + dev + "/ttyS0  -  serial8250  can open",
                "COM5  " + link.string() + " -> " + fs::canonical(onBoard.DevicePath()).string() + "  --port  can open",
                "COM6  " + (host_.Root() / "nothing-here").string() +
                    "  --port  cannot open: no such device: is the adapter plugged in?",
            }));

  names_.Clear();
  // With the paths cleared and an empty sysfs root, nothing is found, and the one line says how to
  // name a port.
  names_.SetRoots({(host_.Root() / "empty").string(), dev, dev, ""});
  EXPECT_EQ(PortListing(names_), std::vector<std::string>{"no serial ports found; name one with --port COMn=PATH"});
}

// Nine adapters plugged in: eight have the names, and the ninth is listed with a line saying
// it has none, after the names.
TEST_F(ComNames, TheListingSaysThatANinthAdapterHasNoName) {
  // COM1..COM8 go to cables 0..7 in tty order, which leaves cable 8 without a name.
  for (int i = 0; i < 9; ++i) host_.Plug(Cable(i));
  std::vector<std::string> lines;
  {
    WithoutCapabilities user(kRootOnly);
    lines = PortListing(names_);
  }
  ASSERT_EQ(lines.size(), 9u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lines[i].rfind("COM" + std::to_string(i + 1) + "  ", 0), 0u) << lines[i];
  // Cable 8's line starts with "no COM name" and shows "-" for its missing by-id name.
  EXPECT_EQ(lines[8], "no COM name  " + host_.Dev("ttyUSB8").string() +
                          "  -  ftdi_sio 0403:6001 \"FT232R\"  (all eight names are held by devices plugged in)");
}

// What a device and the command line hand in is shown, never acted on by the terminal, and
// never makes a line of its own; "can open" is said of a terminal only.
TEST_F(ComNames, TheListingShowsHostileTextsAndPathsAsText) {
  const Pty cableNode, bench;
  Usb hostile = kFtdi;
  // A window title, a cleared screen, a C1 "CSI" in UTF-8, bytes that are no UTF-8, a
  // backslash and a right-to-left override.
  hostile.product =
      "\x1b]0;owned\x07\x1b[2J\xc2\x9b"
      "31m\xff\xfe\\ok \xe2\x80\xae";
  // The product is shown in quotes, with control bytes written as escapes and the backslash
  // doubled, so none of it reaches the terminal as raw bytes.
  host_.Plug(hostile, cableNode.DevicePath());

  const fs::path root = host_.Root();
  fs::create_directory(root / "folder");
  std::ofstream(root / "file") << "text";
  // A FIFO, a folder, a regular file and a bound Unix socket exist but are not terminals; each
  // case names its kind in the "cannot open" text.
  ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
  FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (root / "socket").string();
  // sun_path has a fixed size, so a longer temporary path could not be bound.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A path that holds a newline and then text shaped like a listing line. It must stay within its
  // own line and be shown with the newline written as "\n".
  const std::string forged = (root / "x\nCOM8  /dev/ttyS0  -  serial8250  can open").string();

  struct Case {
    std::string path;
    std::string shown;  // the path as the line shows it
    std::string access;
  };
  const Case cases[] = {
      {(root / "folder").string(), (root / "folder").string(), "cannot open: not a serial device: a folder"},
      {(root / "file").string(), (root / "file").string(), "cannot open: not a serial device: a regular file"},
      {(root / "fifo").string(), (root / "fifo").string(), "cannot open: not a serial device: a FIFO"},
      {socketPath, socketPath, "cannot open: not a serial device: a socket"},
      {"/dev/zero", "/dev/zero", "cannot open: not a serial device: not a terminal"},
      {forged, (root / "x\\nCOM8  /dev/ttyS0  -  serial8250  can open").string(),
       "cannot open: no such device: is the adapter plugged in?"},
      {bench.DevicePath(), bench.DevicePath(), "can open"},
  };
  // COM1 belongs to the plugged cable, so the --port names start at COM2.
  int number = 2;
  for (const Case& c : cases) names_.Assign(number++, c.path);

  const std::vector<std::string> lines = PortListing(names_);
  // One line per name and no more, so the forged newline adds no line of its own.
  ASSERT_EQ(lines.size(), 1u + std::size(cases));
  EXPECT_EQ(lines[0], "COM1  " + host_.Dev("ttyUSB0").string() +
                          "  usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0  ftdi_sio 0403:6001 "
                          "\"\\x1b]0;owned\\x07\\x1b[2J\\u009b31m\xef\xbf\xbd\xef\xbf\xbd\\\\ok \\u202e\"  can open");
  number = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // lines[number - 1] is the line for COM<number>. It shows the path as shown, the --port mark
    // and the expected access text.
    EXPECT_EQ(lines[number - 1], "COM" + std::to_string(number) + "  " + c.shown + "  --port  " + c.access);
    ++number;
  }
}

}  // namespace
