// The port's session: what a device that goes away, comes back busy, or cannot be waited for
// leaves behind; what "config.ini" keeps of a port that worked; a "config.ini" that cannot be
// written.
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "platform/process/FileDescriptor.h"
#include "platform/serial/SerialPortNames.h"
#include "schedule/SweepSchedule.h"
#include "serial/ConfigFile.h"
#include "serial/PortOptions.h"
#include "serial/PortSession.h"
#include "support/LinkedAdapter.h"
#include "support/MainDialogFixture.h"
#include "support/Pty.h"

using namespace std::chrono_literals;
using ::testing::StartsWith;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPortGone = "The serial port has gone, please check the hardware!";
constexpr const char* kCaption = "Velnor[Zed1.3U 2010.01.06]";

TEST(PortRetry, WaitsGrowFromATenthOfASecondToTwoSeconds) {
  struct Case {
    Clock::duration previous, next;
  };
  const Case cases[] = {
      {0ms, 100ms}, {100ms, 200ms}, {200ms, 400ms}, {400ms, 800ms}, {800ms, 1600ms}, {1600ms, 2000ms}, {2000ms, 2000ms},
  };
  for (const Case& c : cases) EXPECT_EQ(NextRetryDelay(c.previous), c.next) << c.previous.count() << " ms before";
}

// COM1 is a link to a device on a pseudo-terminal, as a bench names its adapter.
template <class Base>
class PortSessionFixture : public LinkedAdapter<Base> {
 protected:
  // Dispatches what the worker and the watch post, in real time, without moving the clock.
  bool SettleUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    for (const auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(2ms)) {
      this->Settle();
      if (done()) return true;
    }
    return false;
  }
};

using PortSessionTest = PortSessionFixture<MainDialogTest>;

// The device comes back while another program holds it for a moment (as ModemManager does
// with a new modem port): no kernel event tells when it lets go, so the open is tried again
// after a wait that doubles up to 2 s, on the window's clock.
TEST_F(PortSessionTest, ADeviceBackButBusyIsTriedAgainUntilItOpens) {
  settings_.ports.reconnect = true;
  Run([&](CMainDlg& dlg) {
    PortSession& session = dlg.m_portSession;
    ASSERT_EQ(session.State(), PortState::Open);
    device_->Unplug();
    ASSERT_TRUE(SettleUntil([&] { return session.State() == PortState::Waiting; }));

    NewDevice();
    // The other program: it has the device open and locked.
    FileDescriptor other(::open(device_->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(other);
    ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    Relink();
    ASSERT_TRUE(SettleUntil([&] { return session.RetryDelay() > 0ms; })) << "no try is due while the device is held";
    EXPECT_EQ(session.State(), PortState::Waiting);

    // Held on: every try fails and the wait grows, bounded.
    for (int i = 0; i < 8; ++i) {
      const Clock::duration wait = session.RetryDelay();
      ASSERT_GT(wait, 0ms);
      ASSERT_LE(wait, 2000ms);
      clock_.Advance(wait);
      Settle();
      ASSERT_EQ(session.State(), PortState::Waiting);
    }
    EXPECT_EQ(session.RetryDelay(), 2000ms);

    other.reset();  // it lets go; nothing tells the kernel's watch
    clock_.Advance(session.RetryDelay());
    Settle();
    EXPECT_EQ(session.State(), PortState::Open);
    EXPECT_EQ(session.RetryDelay(), 0ms);
    EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "1");
    EXPECT_EQ(dlg.GetDlgItem(IDC_BAUDRATE)->GetWindowText(), "115200");
    EXPECT_EQ(dlg.GetWindowText(), kCaption);
    EXPECT_TRUE(host_.boxes.empty());
  });
}

// A schedule of sweeps whose sweep the port's loss cut goes on when the port opens again,
// also when it is a retry of a busy device that opens it, not the kernel's word.
TEST_F(PortSessionTest, AScheduleCutByThePortsLossGoesOnWhenABusyDeviceOpensAtLast) {
  settings_.ports.reconnect = true;
  Run([&](CMainDlg& dlg) {
    PortSession& session = dlg.m_portSession;
    ASSERT_EQ(session.State(), PortState::Open);
    dlg.SendMessage(WM_REPEAT_SWEEPS, 10, 0);
    clock_.Advance(30ms);  // the sweep's first tick
    Settle();
    ASSERT_EQ(device_->Read(1), std::vector<BYTE>{'0'}) << "the first sweep asks sensor 0";
    device_->Unplug();
    ASSERT_TRUE(SettleUntil([&] { return session.State() == PortState::Waiting; }));
    EXPECT_EQ(dlg.m_bSweepMode, 0) << "the loss cut the sweep";
    EXPECT_EQ(dlg.GetWindowText(), std::string(kCaption) + " - sweep 1, waiting for the port");

    NewDevice();
    FileDescriptor other(::open(device_->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(other);
    ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
    Relink();
    ASSERT_TRUE(SettleUntil([&] { return session.RetryDelay() > 0ms; }));
    clock_.Advance(session.RetryDelay());
    Settle();
    ASSERT_EQ(session.State(), PortState::Waiting) << "still held";
    EXPECT_EQ(dlg.GetWindowText(), std::string(kCaption) + " - sweep 1, waiting for the port");

    other.reset();
    clock_.Advance(session.RetryDelay());
    Settle();
    ASSERT_EQ(session.State(), PortState::Open);
    EXPECT_THAT(dlg.GetWindowText(), StartsWith(std::string(kCaption) + " - sweep 1, next at "));
    clock_.Advance(10s);
    Settle();
    EXPECT_EQ(dlg.m_bSweepMode, 1) << "the next sweep of the schedule began";
    EXPECT_EQ(dlg.GetWindowText(), std::string(kCaption) + " - sweep 2");
    clock_.Advance(30ms);
    Settle();
    EXPECT_EQ(device_->Read(1), std::vector<BYTE>{'0'}) << "the new device is asked";
  });
}

// A lost pseudo-terminal's number is given to the next terminal any program makes. Waiting for
// the lost one, the program must not take that stranger (and lock it, so that its owner's own
// open says "in use by another program"); a link made anew under the name is the bench
// pointing it at a new device, and that one is opened.
TEST_F(PortSessionTest, ALostPseudoTerminalsNumberGivenToAnotherTerminalIsLeftAlone) {
  settings_.ports.reconnect = true;
  Run([&](CMainDlg& dlg) {
    PortSession& session = dlg.m_portSession;
    ASSERT_EQ(session.State(), PortState::Open);
    const std::string lost = device_->DevicePath();
    device_.reset();  // gone for good: its number is free
    ASSERT_TRUE(SettleUntil([&] { return session.State() == PortState::Waiting; }));

    // Another program's new terminal, which takes the number (the lowest free one); the
    // others made on the way are kept until then, so that the number comes round.
    std::vector<std::unique_ptr<Pty>> strangers;
    while (strangers.size() < 64 && (strangers.empty() || strangers.back()->DevicePath() != lost))
      strangers.push_back(std::make_unique<Pty>());
    if (strangers.back()->DevicePath() != lost) GTEST_SKIP() << "the number " << lost << " did not come round";
    SettleUntil([] { return false; }, 500ms);  // whatever the watch says meanwhile
    EXPECT_EQ(session.State(), PortState::Waiting) << "the program took another program's terminal";
    FileDescriptor stranger(::open(lost.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(stranger);
    EXPECT_EQ(::flock(stranger.get(), LOCK_EX | LOCK_NB), 0) << "its owner finds it in use";
    stranger.reset();

    // The bench points the name at a device of its own.
    device_ = std::make_unique<Pty>();
    Relink();
    ASSERT_TRUE(SettleUntil([&] { return session.State() == PortState::Open; })) << "the new device was not opened";
    EXPECT_EQ(session.Port()->Device(), device_->DevicePath());
  });
}

// With no watch to be had (inotify's instances used up), the port cannot wait for its device:
// the box says so and why, and the port is closed as without reconnecting.
TEST_F(PortSessionTest, WithNoWatchToBeHadTheBoxSaysThePortCannotWait) {
  settings_.ports.reconnect = true;
  Run([&](CMainDlg& dlg) {
    PortSession& session = dlg.m_portSession;
    session.SetWatchStarter([](std::vector<std::string>, std::function<void()>, std::string* error) {
      *error = "inotify: Too many open files";
      return std::unique_ptr<DeviceWatch>();
    });
    ASSERT_EQ(session.State(), PortState::Open);
    device_->Unplug();
    ASSERT_TRUE(SettleUntil([&] { return !host_.boxes.empty(); }));
    EXPECT_EQ(host_.BoxTexts(),
              std::vector<std::string>{std::string(kPortGone) + "\nCOM1, " + link_ +
                                       ": unplugged or hung up; the port is closed\n"
                                       "Cannot wait for it to come back: inotify: Too many open files"});
    EXPECT_EQ(session.State(), PortState::Gone);
    EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), "");
    EXPECT_EQ(dlg.GetWindowText(), kCaption);
  });
}

// "config.ini" keeps a port and rate that opened, though the device is away when the window
// closes; the close button, which the operator uses to close the port, keeps nothing.
TEST_F(PortSessionTest, ConfigKeepsThePortThatOpenedThoughItsDeviceIsAwayAtClose) {
  enum class Then { Unplugged, UnpluggedWaiting, UnpluggedThenFailedOpen, ClosedByButton };
  struct Case {
    const char* name;
    Then then;
    std::string written;
  };
  const Case cases[] = {
      {"unplugged", Then::Unplugged, "1;115200;0;250;"},
      {"unplugged, waiting for it", Then::UnpluggedWaiting, "1;115200;0;250;"},
      {"unplugged, then reopened and failed", Then::UnpluggedThenFailedOpen, "1;115200;0;250;"},
      {"closed by the button", Then::ClosedByButton, ";;0;250;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(kConfigFileName, "1;115200;0;250;");
    NewDevice();
    settings_.ports.reconnect = c.then == Then::UnpluggedWaiting;
    Run([&](CMainDlg& dlg) {
      ASSERT_EQ(dlg.m_portSession.State(), PortState::Open);
      if (c.then == Then::ClosedByButton) {
        dlg.OnPortToggle();
      } else {
        device_->Unplug();
        ASSERT_TRUE(SettleUntil([&] { return dlg.m_portSession.State() != PortState::Open; }));
        if (c.then == Then::UnpluggedThenFailedOpen) dlg.OpenPort(0, 115200);
      }
      EXPECT_EQ(dlg.GetDlgItem(IDC_COM)->GetWindowText(), c.then == Then::UnpluggedWaiting ? "1" : "");
      dlg.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(ReadFile(kConfigFileName), c.written);
    host_.boxes.clear();
  }
}

// A "config.ini" that cannot be written is reported as every other file is.
TEST_F(PortSessionTest, AConfigThatCannotBeWrittenIsReported) {
  fs::remove(dir_.Path() / kConfigFileName);
  fs::create_directories(dir_.Path() / kConfigFileName / "in-the-way");
  Run([&](CMainDlg& dlg) {
    host_.boxes.clear();
    dlg.SendMessage(WM_CLOSE);
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_THAT(host_.boxes[0].text, StartsWith("Cannot write \"" + (dir_.Path() / kConfigFileName).string() + "\": "));
    EXPECT_EQ(host_.boxes[0].type, MB_ICONWARNING);
  });
  EXPECT_TRUE(fs::is_directory(dir_.Path() / kConfigFileName));
}

}  // namespace
