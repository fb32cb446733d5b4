// The watch that tells a lost port when its device may be back: told by the kernel, never by
// looking again and again.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/serial/DeviceWatch.h"
#include "support/ScopedWorkDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class DeviceWatchTest : public ::testing::Test {
 protected:
  std::unique_ptr<DeviceWatch> Watch(std::vector<std::string> folders) {
    std::string error;
    auto watch = DeviceWatch::Start(
        std::move(folders),
        [this] {
          std::lock_guard lock(mutex_);
          ++calls_;
          if (!fence_.empty() && fs::exists(fence_)) fenceSeen_ = true;
          changed_.notify_all();
        },
        &error);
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

  // Makes a file in a watched folder and waits for a telling that sees it: the kernel keeps
  // the order of its events, so everything that happened before it has been told by then,
  // but for at most the one batch read just before the file was made. The count of tellings
  // then, without waiting any fixed time.
  int Settle(const fs::path& folder) {
    std::unique_lock lock(mutex_);
    fence_ = folder / ("fence-" + std::to_string(++fences_));
    fenceSeen_ = false;
    std::ofstream(fence_) << "";
    EXPECT_TRUE(changed_.wait_for(lock, 5s, [&] { return fenceSeen_; })) << "the fence is told";
    return calls_;
  }

  ScopedWorkDir dir_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  fs::path fence_;
  bool fenceSeen_ = false;
  int fences_ = 0;
};

TEST_F(DeviceWatchTest, TellsOnceAtTheStartThenOnEveryChangeAndOtherwiseNever) {
  const fs::path devices = dir_.Path() / "dev";
  fs::create_directories(devices);
  auto watch = Watch({devices.string()});
  ASSERT_TRUE(AwaitCalls(1)) << "once the watches are in place";
  EXPECT_EQ(Settle(devices), 2) << "the start and the fence, nothing else: nothing changed";

  struct Change {
    const char* what;
    int events;  // what the kernel reports of it: each is told at most once
    std::function<void()> make;
  };
  const Change changes[] = {
      {"a node appears", 1, [&] { std::ofstream(devices / "ttyUSB1") << ""; }},
      {"udev gives it its group", 1,
       [&] { fs::permissions(devices / "ttyUSB1", fs::perms::owner_read | fs::perms::group_read); }},
      {"a link replaced by rename", 2,
       [&] {
         fs::create_symlink("ttyUSB1", devices / "link.new");
         fs::rename(devices / "link.new", devices / "link");
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const int before = Calls();
    change.make();
    EXPECT_TRUE(AwaitCalls(before + 1)) << "told";
    // The change's events, and one for the batch that may have held the fence's: never more.
    EXPECT_LE(Settle(devices) - before, change.events + 1);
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
  // Its thread has been joined: a change now has no one left to tell.
  std::ofstream(dir_.Path() / "later") << "";
  EXPECT_EQ(Calls(), 1) << "nothing is told once the watch is gone";
}

}  // namespace
