// The watch that tells a lost port when its device may be back: told by the kernel, never by
// looking again and again.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/DeviceWatch.h"
#include "support/ScopedWorkDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class DeviceWatchTest : public ::testing::Test {
 protected:
  std::unique_ptr<DeviceWatch> Watch(std::vector<std::string> folders) {
    std::string error;
    auto watch = DeviceWatch::Start(std::move(folders), [this] {
      std::lock_guard lock(mutex_);
      ++calls_;
      changed_.notify_all();
    }, &error);
    EXPECT_NE(watch, nullptr) << error;
    return watch;
  }

  // Waits until `changed` has run `count` times in all, at most `limit`.
  bool AwaitCalls(int count, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_ >= count; });
  }
  int Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  ScopedWorkDir dir_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
};

TEST_F(DeviceWatchTest, TellsOnceAtTheStartThenOnEveryChangeAndOtherwiseNever) {
  const fs::path devices = dir_.Path() / "dev";
  fs::create_directories(devices);
  auto watch = Watch({devices.string()});
  ASSERT_TRUE(AwaitCalls(1)) << "once the watches are in place";
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Calls(), 1) << "nothing changed";

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a node appears", [&] { std::ofstream(devices / "ttyUSB1") << ""; }},
      {"udev gives it its group", [&] { fs::permissions(devices / "ttyUSB1", fs::perms::owner_read | fs::perms::group_read); }},
      {"a link replaced by rename", [&] {
         fs::create_symlink("ttyUSB1", devices / "link.new");
         fs::rename(devices / "link.new", devices / "link");
       }},
  };
  int expected = 1;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.make();
    EXPECT_TRUE(AwaitCalls(++expected));
    std::this_thread::sleep_for(50ms);  // a batch of events is told once or a few times, never more
    expected = Calls();
  }
}

TEST_F(DeviceWatchTest, AFolderThatAppearsLaterIsWatchedFromThen) {
  const fs::path byId = dir_.Path() / "serial" / "by-id";
  auto watch = Watch({byId.string()});
  ASSERT_TRUE(AwaitCalls(1));
  fs::create_directories(byId);  // seen in the folder above it
  ASSERT_TRUE(AwaitCalls(2));
  const int before = Calls();
  fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A9XYZ-if00-port0");
  EXPECT_TRUE(AwaitCalls(before + 1)) << "the link in the new folder";
}

TEST_F(DeviceWatchTest, SeesANewPseudoTerminal) {
  auto watch = Watch({"/dev/pts"});
  ASSERT_TRUE(AwaitCalls(1));
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(AwaitCalls(2));
  ::close(master);
  ::close(slave);
}

TEST_F(DeviceWatchTest, StopsAtOnceEvenWhileNothingHappens) {
  auto watch = Watch({dir_.Path().string()});
  ASSERT_TRUE(AwaitCalls(1));
  const auto start = std::chrono::steady_clock::now();
  watch.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  std::ofstream(dir_.Path() / "later") << "";
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Calls(), 1) << "nothing is told once the watch is gone";
}

}  // namespace
