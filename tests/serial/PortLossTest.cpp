// A device that goes away while its port is open (an adapter pulled out, a line that hangs
// up), idle, in the middle of a reply or of a sweep; then a new device behind the same name.
// The port is closed and its descriptor released at once, and either the operator is told, or,
// with reconnecting on, the port waits for its device and is reopened when it is back.
#include <filesystem>
#include <functional>
#include <thread>

#include <time.h>
#include <unistd.h>

#include "platform/serial/SerialPortNames.h"
#include "platform/window/Input.h"
#include "serial/PortOptions.h"
#include "serial/PortSession.h"
#include "support/FakeSerialHost.h"
#include "support/LinkedAdapter.h"
#include "support/MainDialogFixture.h"
#include "support/Pty.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char* kEarlierSweep = "[SENSOR 0 earlier sweep]";
constexpr const char* kPortGone = "The serial port has gone, please check the hardware!";
constexpr const char* kCaption = "Velnor[Zed1.3U 2010.01.06]";

std::vector<BYTE> Frame(int sensor) {
  const int n = 20 + sensor;
  std::vector<BYTE> frame{static_cast<BYTE>(n)};
  for (int i = 1; i <= n; ++i) frame.push_back(static_cast<BYTE>(i * 7 + sensor));
  return frame;
}

std::chrono::nanoseconds ProcessCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// This process's descriptors of `device`, whether its node is still there or not.
int DescriptorsOf(const std::string& device) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (target == device || target == device + " (deleted)") ++count;
  }
  return count;
}

// Plays the device from a thread of its own: answers the request for each sensor below
// `hangUpAt` with its frame; on the request for `hangUpAt` it writes the first `part` bytes of
// the frame (none: it hangs up at once), and hangs up while the program still gathers them.
class Responder {
 public:
  Responder(Pty& device, int hangUpAt, std::size_t part)
      : thread_([&device, hangUpAt, part] {
          for (;;) {
            const std::vector<BYTE> request = device.Read(1, 10s);
            if (request.empty()) return;
            const int sensor = request[0] <= '9' ? request[0] - '0' : request[0] - 'A' + 10;
            const std::vector<BYTE> frame = Frame(sensor);
            if (sensor < hangUpAt) {
              device.Write(frame);
              continue;
            }
            if (part > 0) {
              device.Write({frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(part)});
              std::this_thread::sleep_for(10ms);
            }
            device.Unplug();
            return;
          }
        }) {}
  ~Responder() { thread_.join(); }

 private:
  std::thread thread_;
};

class PortLossTest : public LinkedAdapter<RealTimeDialogTest> {
 protected:
  PortLossTest() { WriteFile("SensorAllData.txt", kEarlierSweep); }

  // Asks for `sensor` by its button; the device takes the request and answers it.
  void RequestAnswered(CMainDlg& dlg, int sensor) {
    ClickButton(dlg, SensorButtonId(sensor));
    Settle();
    ASSERT_EQ(device_->Read(1), std::vector<BYTE>{static_cast<BYTE>(SensorChar(sensor))});
    device_->Write(Frame(sensor));
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_frameCount[sensor] == 1; })) << "the request was not answered";
  }

  void RunFor(Clock::duration length) {
    PumpUntil([] { return false; }, length);
  }
};

enum class Moment { Idle, MidReply, MidSweep };
struct LossCase {
  const char* name;
  Moment moment;
  bool reconnect;
};
void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }

class PortLoss : public PortLossTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(PortLoss, ClosesThePortAtOnceAndReportsItOnceThenANewDeviceIsUsedAsAsked) {
  const LossCase& c = GetParam();
  settings_.ports.reconnect = c.reconnect;
  Run([&](CMainDlg& dlg) {
    ASSERT_NE(dlg.m_portSession.Worker(), nullptr);
    ASSERT_TRUE(host_.boxes.empty());
    const std::string device = device_->DevicePath();
    const int held = DescriptorsOf(device);  // the program's, and the test's own
    ASSERT_EQ(held, 2);

    std::unique_ptr<Responder> responder;
    if (c.moment == Moment::Idle) {
      device_->Unplug();
    } else if (c.moment == Moment::MidReply) {
      responder = std::make_unique<Responder>(*device_, 2, 12);
      ClickButton(dlg, SensorButtonId(2));
    } else {
      responder = std::make_unique<Responder>(*device_, 5, 0);
      ClickButton(dlg, IDC_ALL_SENSOR);
    }
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_portSession.Worker() == nullptr; })) << "the port was not closed";
    responder.reset();
    // Long enough for a time-out and a sweep's end to show, had they not been called off.
    RunFor(700ms);

    std::vector<std::string> boxes;
    const std::string which = "\nCOM1, " + link_ + ": unplugged or hung up; ";
    if (!c.reconnect)
      boxes = {kPortGone + which + "the port is closed"};
    else if (c.moment != Moment::Idle)
      boxes = {kPortGone + which + "waiting for it to come back"};
    EXPECT_EQ(host_.BoxTexts(), boxes);
    for (const auto& box : host_.boxes) EXPECT_EQ(box.type, MB_ICONWARNING);
    EXPECT_EQ(DescriptorsOf(device), held - 1) << "the program still holds the device";
    EXPECT_EQ(dlg.m_portSession.Port(), nullptr);
    EXPECT_EQ(ReadFile("SensorAllData.txt"), kEarlierSweep);
    EXPECT_EQ(dlg.m_bSweepMode, 0);
    EXPECT_EQ(dlg.m_bAwaitingFrame, 0);
    if (c.moment == Moment::MidSweep) {
      for (int s = 0; s < 5; ++s) EXPECT_EQ(dlg.m_frameCount[s], 1) << "sensor " << s << " stays in the store";
      EXPECT_EQ(dlg.m_frameCount[5], 0);
    }
    if (c.reconnect) {
      EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "1") << "the settings it will be reopened with";
      EXPECT_EQ(dlg.GetDlgItem(IDC_BAUDRATE)->GetWindowText(), "115200");
      EXPECT_EQ(dlg.GetWindowText(), std::string(kCaption) + " - waiting for COM1 (" + link_ + ")");
      const auto before = ProcessCpuTime();
      RunFor(300ms);
      EXPECT_LT(ProcessCpuTime() - before, 30ms) << "waiting costs the processor";
    } else {
      EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "");
      EXPECT_EQ(dlg.GetDlgItem(IDC_BAUDRATE)->GetWindowText(), "");
      EXPECT_EQ(dlg.GetWindowText(), kCaption);
    }

    host_.boxes.clear();
    NewDevice();
    if (c.reconnect) {
      ASSERT_TRUE(PumpUntil([&] { return dlg.m_portSession.Worker() != nullptr; })) << "the new device was not opened";
      EXPECT_EQ(dlg.GetWindowText(), kCaption);
    } else {
      RunFor(300ms);
      EXPECT_EQ(dlg.m_portSession.Worker(), nullptr) << "reopened without being asked";
      // A request behaves as with no port; "Set Comm." opens the new device.
      ClickButton(dlg, SensorButtonId(7));
      ASSERT_TRUE(PumpUntil([&] { return !host_.boxes.empty(); }));
      EXPECT_EQ(host_.BoxTexts(), std::vector<std::string>{"Cann't receive data, please check serial port!"});
      host_.boxes.clear();
      dlg.OpenPort(0, 115200);
    }
    EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "1");
    EXPECT_EQ(dlg.GetDlgItem(IDC_BAUDRATE)->GetWindowText(), "115200");
    RequestAnswered(dlg, 8);
    EXPECT_TRUE(host_.boxes.empty()) << host_.BoxTexts()[0];
  });
}

INSTANTIATE_TEST_SUITE_P(Serial, PortLoss,
                         ::testing::Values(LossCase{"Idle", Moment::Idle, false},
                                           LossCase{"MidReply", Moment::MidReply, false},
                                           LossCase{"MidSweep", Moment::MidSweep, false},
                                           LossCase{"IdleReconnecting", Moment::Idle, true},
                                           LossCase{"MidReplyReconnecting", Moment::MidReply, true},
                                           LossCase{"MidSweepReconnecting", Moment::MidSweep, true}),
                         [](const ::testing::TestParamInfo<LossCase>& param) { return std::string(param.param.name); });

// A host port found by what it is: the cable comes back as ttyUSB1 in another socket, and its
// COM name, reopened, leads there.
TEST_F(PortLossTest, AnAdapterBackUnderAnotherNameIsReopenedByWhatItIs) {
  const FakeSerialHost::Usb cable{"ttyUSB0", "1-2", "0403:6001", "A9XYZ", "FT232R USB UART", "ftdi_sio", ""};
  FakeSerialHost host;
  settings_.names = std::make_shared<SerialPortNames>(host.Roots());
  host.Plug(cable, device_->DevicePath());
  settings_.ports.reconnect = true;
  Run([&](CMainDlg& dlg) {
    ASSERT_NE(dlg.m_portSession.Worker(), nullptr);
    ASSERT_EQ(dlg.m_portSession.Port()->Path(), host.Dev("ttyUSB0").string());
    device_->Unplug();
    host.Unplug(cable);
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_portSession.Worker() == nullptr && dlg.GetWindowText() != kCaption; }));

    NewDevice();
    FakeSerialHost::Usb moved = cable;
    moved.tty = "ttyUSB1";
    moved.socket = "1-6";
    host.Plug(moved, device_->DevicePath());
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_portSession.Worker() != nullptr; })) << "the cable was not found again";
    EXPECT_EQ(dlg.m_portSession.Port()->Path(), host.Dev("ttyUSB1").string());
    EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "1");
    RequestAnswered(dlg, 3);
    EXPECT_TRUE(host_.boxes.empty());
  });
}

// Turned on after the port was lost, reconnecting waits for that port; turned off while
// waiting, the port is left closed, as without it.
TEST_F(PortLossTest, TheSettingFollowsWhileAPortIsLost) {
  Run([&](CMainDlg& dlg) {
    device_->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return !host_.boxes.empty(); }));
    host_.boxes.clear();
    ASSERT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "");

    dlg.m_settings.ports.reconnect = true;
    dlg.PostMessage(WM_SETTINGCHANGE);
    Settle();
    EXPECT_EQ(dlg.GetWindowText(), std::string(kCaption) + " - waiting for COM1 (" + link_ + ")");
    EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "1");
    dlg.m_settings.ports.reconnect = false;
    dlg.PostMessage(WM_SETTINGCHANGE);
    Settle();
    EXPECT_EQ(dlg.GetWindowText(), kCaption);
    EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "");
    NewDevice();
    RunFor(300ms);
    EXPECT_EQ(dlg.m_portSession.Worker(), nullptr);

    dlg.m_settings.ports.reconnect = true;
    dlg.PostMessage(WM_SETTINGCHANGE);
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_portSession.Worker() != nullptr; }))
        << "the device, back already, was not opened";
    RequestAnswered(dlg, 4);
    EXPECT_TRUE(host_.boxes.empty());
  });
}

}  // namespace
