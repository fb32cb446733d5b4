// COMn names: which device each one opens, over a host's ports built as sysfs, /dev and udev
// show them; and the lines of `velnor --list-ports`.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <grp.h>
#include <linux/capability.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "platform/SerialPortListing.h"
#include "platform/SerialPortNames.h"
#include "support/Capabilities.h"
#include "support/FakeSerialHost.h"

namespace fs = std::filesystem;

namespace {

using Usb = FakeSerialHost::Usb;

const Usb kFtdi{"ttyUSB0", "1-2", "0403:6001", "A9XYZ", "FT232R USB UART", "ftdi_sio",
                "usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0"};
const Usb kOtherFtdi{"ttyUSB0", "1-3", "0403:6001", "B7QRS", "FT232R USB UART", "ftdi_sio",
                     "usb-FTDI_FT232R_USB_UART_B7QRS-if00-port0"};
const Usb kArduino{"ttyACM0", "1-4", "2341:0043", "85734323", "Arduino Uno", "cdc_acm",
                   "usb-Arduino__www.arduino.cc__0043_85734323-if00"};
const Usb kCh340{"ttyUSB0", "1-5", "1a86:7523", "", "USB Serial", "ch341", "usb-1a86_USB_Serial-if00-port0"};

// The same device under another name, in another socket.
Usb Moved(Usb usb, const std::string& tty, const std::string& socket) {
  usb.tty = tty;
  usb.socket = socket;
  return usb;
}

// Eight different cables, ttyUSB0..ttyUSB7, and a ninth.
Usb Cable(int i) {
  return {"ttyUSB" + std::to_string(i), "2-" + std::to_string(i + 1), "0403:6001", "SER" + std::to_string(i), "FT232R",
          "ftdi_sio", ""};
}

// Ports are looked up as an ordinary user would, without root's right to read everything.
constexpr std::initializer_list<int> kRootOnly = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

class ComNames : public ::testing::Test {
 protected:
  ComNames() {
    names_.Clear();
    names_.SetRoots(host_.Roots());
  }
  ~ComNames() override {
    names_.Clear();
    names_.SetRoots({});
  }

  // COM number -> the tty it opens, for every name that opens something.
  std::map<int, std::string> Mapped() {
    WithoutCapabilities user(kRootOnly);
    std::map<int, std::string> mapped;
    for (int n = 1; n <= 8; ++n) {
      if (const auto path = names_.PathOf(n)) {
        EXPECT_EQ(fs::path(*path).parent_path(), host_.Root() / "dev") << *path;
        mapped[n] = fs::path(*path).filename().string();
      }
    }
    return mapped;
  }

  FakeSerialHost host_;
  SerialPortNames& names_ = SerialPortNames::Instance();
};

struct Step {
  const char* what;
  std::function<void(FakeSerialHost&)> change;
  std::map<int, std::string> mapped;
};
struct NamesCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.name; }

class ComNamesOverTime : public ComNames, public ::testing::WithParamInterface<NamesCase> {};

// Each step changes the host, and the names are looked up afresh, in the same process.
TEST_P(ComNamesOverTime, StayWithTheirDevices) {
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE(step.what);
    step.change(host_);
    EXPECT_EQ(Mapped(), step.mapped);
  }
}

const auto kRestart = [](FakeSerialHost& host) { SerialPortNames::Instance().SetRoots(host.Roots()); };

INSTANTIATE_TEST_SUITE_P(
    Serial, ComNamesOverTime,
    ::testing::Values(
        NamesCase{"AFirstLookNumbersUsbAdaptersFirst",
                  {{"two adapters and an on-board port",
                    [](FakeSerialHost& h) {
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
                      h.Unplug(kFtdi);
                      kRestart(h);
                    },
                    {{2, "ttyACM0"}}}}},
        NamesCase{"AnAdapterWithoutSerialNumberIsKnownByItsSocket",
                  {{"in its socket", [](FakeSerialHost& h) { h.Plug(kCh340); }, {{1, "ttyUSB0"}}},
                   {"in another socket", [](FakeSerialHost& h) {
                      h.Unplug(kCh340);
                      h.Plug(Moved(kCh340, "ttyUSB0", "1-7"));
                    },
                    {{2, "ttyUSB0"}}},
                   {"back in its socket", [](FakeSerialHost& h) {
                      h.Unplug(Moved(kCh340, "ttyUSB0", "1-7"));
                      h.Plug(kCh340);
                    },
                    {{1, "ttyUSB0"}}}}},
        NamesCase{"OnBoardPortsWithAUartWhateverTheUserMayRead",
                  {{"a UART, an empty line, one on serial-base, one whose type only root may read, one without type",
                    [](FakeSerialHost& h) {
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
                      for (int i = 0; i < 8; ++i) h.Plug(Cable(i));
                    },
                    {{1, "ttyUSB0"}, {2, "ttyUSB1"}, {3, "ttyUSB2"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"},
                     {7, "ttyUSB6"}, {8, "ttyUSB7"}}},
                   {"a ninth: no name left", [](FakeSerialHost& h) { h.Plug(Cable(8)); },
                    {{1, "ttyUSB0"}, {2, "ttyUSB1"}, {3, "ttyUSB2"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"},
                     {7, "ttyUSB6"}, {8, "ttyUSB7"}}},
                   {"the third and the first out: the ninth takes the name given longest ago",
                    [](FakeSerialHost& h) {
                      h.Unplug(Cable(2));
                      h.Unplug(Cable(0));
                    },
                    {{1, "ttyUSB8"}, {2, "ttyUSB1"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"}, {7, "ttyUSB6"},
                     {8, "ttyUSB7"}}},
                   {"the first back: it takes the third's", [](FakeSerialHost& h) { h.Plug(Cable(0)); },
                    {{1, "ttyUSB8"}, {2, "ttyUSB1"}, {3, "ttyUSB0"}, {4, "ttyUSB3"}, {5, "ttyUSB4"}, {6, "ttyUSB5"},
                     {7, "ttyUSB6"}, {8, "ttyUSB7"}}}}}),
    [](const ::testing::TestParamInfo<NamesCase>& param) { return std::string(param.param.name); });

TEST_F(ComNames, AreKeptInASmallFileThatAnotherProcessReads) {
  host_.Plug(kFtdi);
  host_.Plug(kArduino);
  EXPECT_EQ(Mapped(), (std::map<int, std::string>{{1, "ttyACM0"}, {2, "ttyUSB0"}}));
  const auto file = ReadWholeFile(host_.Assignments().string());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file,
            "# COM names of the serial devices this account has used with velnor: one line each, COMn and the device.\n"
            "COM1 usb:2341:0043:serial=85734323:if00\n"
            "COM2 usb:0403:6001:serial=A9XYZ:if00\n");

  // Another program's numbers, as it wrote them: followed here at the next lookup.
  WriteWholeFile(host_.Assignments().string(), "COM5 usb:0403:6001:serial=A9XYZ:if00\nCOM6 usb:2341:0043:serial=85734323:if00\n");
  EXPECT_EQ(Mapped(), (std::map<int, std::string>{{5, "ttyUSB0"}, {6, "ttyACM0"}}));
}

TEST_F(ComNames, APathFromTheCommandLineWinsUntilCleared) {
  host_.Plug(kFtdi);
  const std::string path = "/nonexistent/velnor-com1";
  names_.Assign(1, path);
  EXPECT_EQ(names_.PathOf(1), path);
  EXPECT_EQ(names_.PathOf(2), host_.Dev("ttyUSB0").string()) << "a new device takes a name the command line leaves";
  names_.Clear();
  EXPECT_EQ(Mapped(), (std::map<int, std::string>{{2, "ttyUSB0"}}));
  EXPECT_EQ(names_.PathOf(0), std::nullopt);
  EXPECT_EQ(names_.PathOf(9), std::nullopt);
}

TEST(SerialPortNames, HostPortsAreUsbAdaptersInNaturalOrderThenOnBoardPorts) {
  const fs::path tty = fs::temp_directory_path() / ("velnor-sys-class-tty-" + std::to_string(::getpid()));
  fs::remove_all(tty);
  for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0"}) {
    fs::create_directories(tty / "devices" / name / "usb");
    std::ofstream(tty / "devices" / name / "usb" / "idVendor") << "0403\n";
    fs::create_directories(tty / name);
    fs::create_directory_symlink(tty / "devices" / name / "usb", tty / name / "device");
  }
  fs::create_directories(tty / "devices" / "serial-1");  // no driver link: not an empty 8250 port
  fs::create_directories(tty / "ttyS1");
  fs::create_directory_symlink(tty / "devices" / "serial-1", tty / "ttyS1" / "device");
  fs::create_directories(tty / "tty0");  // a virtual terminal: no device
  fs::create_directories(tty / "ttyS9");
  fs::create_directory_symlink(tty / "devices" / "gone", tty / "ttyS9" / "device");  // dangling

  SerialPortNames::Roots roots{tty.string(), "/dev", (tty / "no-by-id").string(), ""};
  std::vector<std::string> paths;
  for (const HostPort& port : SerialPortNames::FindHostPorts(roots)) paths.push_back(port.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS1"}));
  roots.sysClassTty = (tty / "missing").string();
  EXPECT_TRUE(SerialPortNames::FindHostPorts(roots).empty());
  fs::remove_all(tty);
}

TEST(SerialPortNames, NumbersAreKeptUnderTheUsersConfigurationFolder) {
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
  const Case cases[] = {
      {"/srv/bench/config", "/home/op", "/srv/bench/config/velnor/com-ports"},
      {nullptr, "/home/op", "/home/op/.config/velnor/com-ports"},
      {"", "/home/op", "/home/op/.config/velnor/com-ports"},
      {"relative/config", "/home/op", "/home/op/.config/velnor/com-ports"},  // relative: to be ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "unset");
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(SerialPortNames::HostRoots().assignments, c.file);
    EXPECT_EQ(SerialPortNames::HostRoots().sysClassTty, "/sys/class/tty");
  }
  xdg ? ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

// ----- velnor --list-ports -----

TEST_F(ComNames, TheListingShowsEachNameItsDeviceWhatItIsAndWhetherItMayBeOpened) {
  const group* dialout = ::getgrnam("dialout");
  if (!dialout) GTEST_SKIP() << "no dialout group on this host";
  host_.Plug(kArduino);
  ASSERT_EQ(Mapped(), (std::map<int, std::string>{{1, "ttyACM0"}}));
  host_.Unplug(kArduino);  // remembered, not present
  host_.AddOnBoard("ttyS0", "serial8250", 4);
  host_.Plug(kFtdi);
  const Usb ch340 = Moved(kCh340, "ttyUSB1", "1-5");
  host_.Plug(ch340);
  // A device node as udev leaves it for the group that may use serial ports; this user is not
  // in that group.
  ASSERT_EQ(::chown(host_.Dev("ttyUSB1").c_str(), 65534, dialout->gr_gid), 0);
  fs::permissions(host_.Dev("ttyUSB1"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                            fs::perms::group_write);
  const fs::path link = host_.Root() / "bench-link";
  fs::create_symlink(host_.Dev("ttyS0"), link);
  names_.Assign(5, link.string());
  names_.Assign(6, (host_.Root() / "nothing-here").string());

  std::vector<std::string> lines;
  {
    WithoutCapabilities user(kRootOnly);
    if (!user.Dropped()) GTEST_SKIP() << "cannot run without CAP_DAC_OVERRIDE";
    lines = PortListing(names_);
  }
  const std::string dev = (host_.Root() / "dev").string();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "COM1  not plugged in  (usb:2341:0043:serial=85734323:if00)",
                       "COM2  " + dev + "/ttyUSB0  usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0  ftdi_sio 0403:6001 "
                                        "\"FT232R USB UART\"  can open",
                       "COM3  " + dev + "/ttyUSB1  usb-1a86_USB_Serial-if00-port0  ch341 1a86:7523 \"USB Serial\"  "
                                        "cannot open: Permission denied: add your account to the 'dialout' group and log in again",
                       "COM4  " + dev + "/ttyS0  -  serial8250  can open",
                       "COM5  " + link.string() + " -> " + dev + "/ttyS0  --port  can open",
                       "COM6  " + (host_.Root() / "nothing-here").string() +
                           "  --port  cannot open: no such device: is the adapter plugged in?",
                   }));

  names_.Clear();
  names_.SetRoots({(host_.Root() / "empty").string(), dev, dev, ""});
  EXPECT_EQ(PortListing(names_), std::vector<std::string>{"no serial ports found; name one with --port COMn=PATH"});
}

}  // namespace
