// Two main dialogs in one process, made with different settings: each keeps its own.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/Settings.h"
#include "serial/ConfigFile.h"
#include "serial/PortSession.h"
#include "support/MainDialogFixture.h"
#include "support/Pty.h"

namespace {

class SettingsTest : public RealTimeDialogTest {
 protected:
  // Settings whose history is `history` in the test's folder and whose COM1 is a link there to
  // `device`, as a bench names its adapter.
  Settings SettingsOf(const std::string& history, const Pty& device, bool reconnect) {
    const std::filesystem::path link = dir_.Path() / (history + ".link");
    std::filesystem::create_symlink(device.DevicePath(), link);
    Settings settings = settings_;
    settings.history.keep = true;
    settings.history.path = (dir_.Path() / history).string();
    settings.ports.reconnect = reconnect;
    settings.names = NamesLeadingNowhere();
    settings.names->Assign(1, link.string());
    return settings;
  }
};

// Both dialogs exist at once: each opens the device its own names table gives COM1, keeps the
// history its own settings name, and follows its own choice when its device goes.
TEST_F(SettingsTest, TwoDialogsInOneProcessEachKeepTheirOwn) {
  WriteFile(kConfigFileName, "1;115200;0;250;");
  Pty firstDevice;
  Pty secondDevice;
  CMainDlg first(SettingsOf("first.sqlite", firstDevice, true));
  CMainDlg second(SettingsOf("second.sqlite", secondDevice, false));

  // Each opens its own device at start; once the device goes, the port is in `after`.
  const auto openThenLose = [&](CMainDlg& dialog, Pty& device, PortState after) {
    Run(dialog, [&](CMainDlg& dlg) {
      ASSERT_EQ(dlg.m_portSession.State(), PortState::Open);
      EXPECT_EQ(std::filesystem::canonical(dlg.m_portSession.Port()->Path()),
                std::filesystem::canonical(device.DevicePath()));
      device.Unplug();
      EXPECT_TRUE(PumpUntil([&] { return dlg.m_portSession.State() == after; }));
    });
  };
  openThenLose(first, firstDevice, PortState::Waiting);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "first.sqlite"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "second.sqlite"));
  openThenLose(second, secondDevice, PortState::Gone);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "second.sqlite"));
  EXPECT_EQ(first.m_settings.history.path, (dir_.Path() / "first.sqlite").string());
  EXPECT_FALSE(second.m_settings.ports.reconnect);
}

}  // namespace
