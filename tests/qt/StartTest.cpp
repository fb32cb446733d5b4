// How the window's program starts on a desktop: without a display it says so in one line,
// and a start from the menu works in the documents folder's "Velnor".
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "hosts/WindowEntry.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

// An X display number with no server behind it on this machine.
std::string DisplayWithoutServer() {
  for (int number = 97;; ++number) {
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) return ":" + std::to_string(number);
  }
}

}  // namespace

class WindowStart : public HeadlessRun {};

TEST_F(WindowStart, WithoutAReachableDisplayTheWindowSaysSoInOneLine) {
  const std::string runtimeDir = (root_ / "runtime").string();  // holds no Wayland socket
  fs::create_directory(runtimeDir);
  const std::string display = DisplayWithoutServer();
  struct Case {
    const char* name;
    EnvironmentChanges environment;
  };
  const Case cases[] = {
      {"DISPLAY names no server", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}}},
      {"WAYLAND_DISPLAY names no socket", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "wayland-velnor-test"}}},
      {"neither answers", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", "wayland-velnor-test"}}},
      {"xcb asked for", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}}},
      {"wayland asked for", {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "wayland"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnvironmentChanges environment = {{"QT_QPA_PLATFORM", std::nullopt},
                                      {"WAYLAND_SOCKET", std::nullopt},
                                      {"XDG_RUNTIME_DIR", runtimeDir}};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    const Outcome run = Run({}, {.environment = environment});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velnor: no display to show the window on; run with --headless\n");
    EXPECT_TRUE(WorkFiles().empty());
  }
}

namespace {

// HOME and XDG_CONFIG_HOME pointed into a fresh directory, and the working directory kept, for
// the object's life.
class MenuStart : public ::testing::Test {
 protected:
  MenuStart() {
    std::string pattern = (fs::temp_directory_path() / "velnor-menu-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary directory";
    home_ = pattern;
    previous_ = fs::current_path();
    Keep("HOME", home_.string());
    Keep("XDG_CONFIG_HOME", (home_ / ".config").string());
  }
  ~MenuStart() override {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    fs::remove_all(home_, ignored);
  }

  fs::path home_;

 private:
  void Keep(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path previous_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(MenuStart, WorksInVelnorOfTheDocumentsFolderMadeOnFirstStart) {
  std::string error;
  ASSERT_TRUE(EnterMenuFolder(&error)) << error;
  EXPECT_TRUE(fs::is_directory(home_ / "Documents" / "Velnor"));
  EXPECT_EQ(fs::current_path(), home_ / "Documents" / "Velnor");

  std::ofstream(home_ / "Documents" / "Velnor" / "config.ini") << "1;115200;0;250;";
  fs::current_path(home_);
  ASSERT_TRUE(EnterMenuFolder(&error)) << error;
  EXPECT_EQ(fs::current_path(), home_ / "Documents" / "Velnor");
  EXPECT_TRUE(fs::exists("config.ini")) << "a second start finds the files of the first";
}

TEST_F(MenuStart, FollowsTheUsersDocumentsFolder) {
  fs::create_directories(home_ / ".config");
  std::ofstream(home_ / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  std::string error;
  ASSERT_TRUE(EnterMenuFolder(&error)) << error;
  EXPECT_EQ(fs::current_path(), home_ / "Dokumente" / "Velnor");
}

TEST_F(MenuStart, SaysWhyWhenTheFolderCannotBeMade) {
  std::ofstream(home_ / "Documents") << "a file where the folder would be";
  const fs::path before = fs::current_path();
  std::string error;
  EXPECT_FALSE(EnterMenuFolder(&error));
  EXPECT_NE(error.find("Documents/Velnor"), std::string::npos) << error;
  EXPECT_EQ(fs::current_path(), before);
}
