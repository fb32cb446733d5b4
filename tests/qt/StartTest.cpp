// How the window's program starts on a desktop: without a display it says so in one line,
// and a start from the menu works in the documents folder's "Velnor".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "hosts/qt/DisplayProbe.h"
#include "hosts/qt/WindowEntry.h"
#include "platform/process/FileDescriptor.h"
#include "qt/Xvfb.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

// An X display number with no server behind it on this machine.
std::string DisplayWithoutServer() {
  // Only the Unix socket file of each number is checked, counting up from 97. The first number
  // with no socket file is returned, such as ":97" when "/tmp/.X11-unix/X97" is absent.
  for (int number = 97;; ++number) {
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) return ":" + std::to_string(number);
  }
}

}  // namespace

// Run, root_ and WorkFiles, used by the tests below, come from HeadlessRun.
class WindowStart : public HeadlessRun {};

// The one line a start without a display ends with: the reason between its parentheses.
void ExpectNoDisplayLine(const Outcome& run, const std::string& reason) {
  // The stderr text must start with this, which the rfind(start, 0) == 0 check tests.
  const std::string start = "velnor: no display to show the window on (";
  const std::string end = "); run with --headless\n";
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind(start, 0), 0u) << run.err;
  EXPECT_TRUE(run.err.ends_with(end)) << run.err;
  // Exactly one newline, the one that "end" finishes with, so the message is a single line.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The reason only has to appear somewhere in the line, so one line can meet several reasons.
  EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
}

// Each case lists every reason its single line must contain. For example, "neither answers" needs
// both the X and the Wayland text in the same line.
TEST_F(WindowStart, WithoutAReachableDisplayTheWindowSaysSoInOneLine) {
  const std::string runtimeDir = (root_ / "runtime").string();  // holds no Wayland socket
  fs::create_directory(runtimeDir);
  const std::string display = DisplayWithoutServer();
  const std::string noX = "the X server of DISPLAY=" + display + " refused or cannot be reached";
  const std::string noWayland = "the Wayland compositor of WAYLAND_DISPLAY=wayland-velnor-test cannot be reached";
  struct Case {
    const char* name;
    EnvironmentChanges environment;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"DISPLAY names no server", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}}, {noX, "wayland-0"}},
      {"WAYLAND_DISPLAY names no socket",
       {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "wayland-velnor-test"}},
       {"DISPLAY is not set", noWayland}},
      {"neither answers", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", "wayland-velnor-test"}}, {noX, noWayland}},
      {"xcb asked for", {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}}, {noX}},
      {"wayland asked for", {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "wayland"}}, {"wayland-0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These base changes clear the Qt platform and WAYLAND_SOCKET and point the runtime folder at
    // the empty directory. Each case's own changes are appended after them.
    EnvironmentChanges environment = {
        {"QT_QPA_PLATFORM", std::nullopt}, {"WAYLAND_SOCKET", std::nullopt}, {"XDG_RUNTIME_DIR", runtimeDir}};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    const Outcome run = Run({}, {.environment = environment});
    for (const std::string& reason : c.reasons) ExpectNoDisplayLine(run, reason);
    // A start that fails for lack of a display leaves the work folder untouched.
    EXPECT_TRUE(WorkFiles().empty());
  }
}

namespace {

// A socket that takes connections into its backlog and never answers one, as a frozen X
// server or a stuck forwarding does.
class SilentListener {
 public:
  // A Unix socket at `path`.
  explicit SilentListener(const fs::path& path) : path_(path) {
    // SOCK_CLOEXEC keeps the socket out of the program that Run starts.
    fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size - 1 bytes into the zero-filled address means sun_path always ends in a
    // NUL.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Listening is true only if socket, bind and listen all succeed; otherwise errno holds the
    // failing call's error for the assertion below. accept is never called, so a client connects
    // into the backlog of 16 and then hears nothing.
    listening_ = fd_ && ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_.get(), 16) == 0;
  }
  // TCP on 127.0.0.1:`port`.
  explicit SilentListener(int port) {
    fd_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // For example, number 77 gives port 6077, which is X's TCP port for display :77.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = fd_ && ::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_.get(), 16) == 0;
  }
  ~SilentListener() {
    // Only the Unix form has a path, so the TCP form has nothing to unlink.
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  bool Listening() const { return listening_; }

 private:
  FileDescriptor fd_;
  fs::path path_;
  bool listening_ = false;
};

// An X authority file with one MIT-MAGIC-COOKIE-1 entry for any display.
void WriteAuthority(const fs::path& path, const std::string& cookie) {
  std::string entry;
  // Each field is written as a two-byte big-endian length followed by its bytes, so
  // "MIT-MAGIC-COOKIE-1" (18 bytes) becomes 0x00, 0x12, then the name.
  const auto counted = [&](const std::string& field) {
    entry += static_cast<char>(field.size() >> 8);
    entry += static_cast<char>(field.size() & 0xFF);
    entry += field;
  };
  entry += "\xFF\xFF";  // any address
  // Empty address.
  counted("");
  // Empty display number.
  counted("");
  counted("MIT-MAGIC-COOKIE-1");
  counted(cookie);
  std::ofstream(path, std::ios::binary) << entry;
}

}  // namespace

// A display that accepts and never answers, one that refuses, a bad socket, an unknown
// platform: each ends the start within a few seconds, with one line naming it.
TEST_F(WindowStart, AStuckOrRefusingDisplayEndsInOneLineWithinSeconds) {
  const fs::path runtimeDir = root_ / "runtime";
  fs::create_directory(runtimeDir);
  // The search starts at 77, apart from the 97 used above, and takes the first number with no
  // socket file. That number serves for the Unix socket, the TCP port and DISPLAY.
  int number = 77;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  // The directory may not exist on a machine with no X server, and bind needs it.
  fs::create_directories("/tmp/.X11-unix");
  SilentListener stuckX("/tmp/.X11-unix/X" + std::to_string(number));
  SilentListener stuckTcp(6000 + number);
  // The program finds this socket by joining XDG_RUNTIME_DIR and WAYLAND_DISPLAY=wayland-stuck.
  SilentListener stuckWayland(runtimeDir / "wayland-stuck");
  ASSERT_TRUE(stuckX.Listening() && stuckTcp.Listening() && stuckWayland.Listening()) << std::strerror(errno);

  const fs::path serverAuthority = root_ / "server-authority";
  // The server's file holds a 16-byte cookie. The client is later given XAUTHORITY at a file never
  // written, so it has no cookie to offer.
  WriteAuthority(serverAuthority, std::string(16, '\x5A'));
  std::string error;
  const auto refusing = Xvfb::Start(&error, serverAuthority.string());
  ASSERT_TRUE(refusing) << error;

  const std::string x = ":" + std::to_string(number);
  // The text expected in the line when a display exceeds its answer time.
  const std::string silence = "did not answer within 3 s";
  struct Case {
    const char* name;
    EnvironmentChanges environment;
    std::string reason;
    bool waits;  // the whole answer time passes
  };
  const Case cases[] = {
      {"an X socket that never answers",
       {{"DISPLAY", x}, {"QT_QPA_PLATFORM", "xcb"}},
       "the X server of DISPLAY=" + x + " " + silence,
       true},
      {"an X TCP port that never answers",
       {{"DISPLAY", "127.0.0.1" + x}},
       "the X server of DISPLAY=127.0.0.1" + x + " " + silence,
       true},
      {"a Wayland socket that never answers",
       {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "wayland-stuck"}},
       "the Wayland compositor of WAYLAND_DISPLAY=wayland-stuck " + silence,
       true},
      {"a refused X authority",
       {{"DISPLAY", refusing->Display()},
        {"XAUTHORITY", (root_ / "no-authority").string()},
        {"QT_QPA_PLATFORM", "xcb"}},
       "the X server of DISPLAY=" + refusing->Display() + " refused the connection: Authorization required",
       false},
      {"a bad WAYLAND_SOCKET",
       {{"WAYLAND_SOCKET", "99"}, {"QT_QPA_PLATFORM", "wayland"}},
       "WAYLAND_SOCKET=99 is no open socket",
       false},
      {"a WAYLAND_SOCKET that is no number",
       {{"WAYLAND_SOCKET", "socket"}, {"DISPLAY", std::nullopt}},
       "WAYLAND_SOCKET=socket is no open socket",
       false},
      {"an unknown QT_QPA_PLATFORM",
       {{"QT_QPA_PLATFORM", "bogus"}},
       "QT_QPA_PLATFORM=bogus names no platform of this Qt",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every display variable is cleared first, so each case states only what it needs. For
    // example, "an unknown QT_QPA_PLATFORM" sets no display at all.
    EnvironmentChanges environment = {{"QT_QPA_PLATFORM", std::nullopt},
                                      {"WAYLAND_SOCKET", std::nullopt},
                                      {"WAYLAND_DISPLAY", std::nullopt},
                                      {"DISPLAY", std::nullopt},
                                      {"XDG_RUNTIME_DIR", runtimeDir.string()}};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    // The 30 s limit lies well beyond any expected run time, so a hang shows up through run.killed
    // rather than holding up the suite.
    const Outcome run = Run({}, {.environment = environment, .timeLimit = std::chrono::seconds(30)});
    EXPECT_FALSE(run.killed) << "the start hung";
    EXPECT_EQ(run.signal, 0);
    ExpectNoDisplayLine(run, c.reason);
    // A silent display is given its whole answer time and no more; the others do not wait it out.
    if (c.waits) {
      // A silent display must be waited out in full, but the run may end at most 3 s after that.
      EXPECT_GE(run.time, kDisplayAnswerTime);
      EXPECT_LT(run.time, kDisplayAnswerTime + std::chrono::seconds(3));
    } else {
      EXPECT_LT(run.time, kDisplayAnswerTime);
    }
    EXPECT_TRUE(WorkFiles().empty());
  }
}

// A start from the menu with no display makes no folder.
TEST_F(WindowStart, AMenuStartWithoutADisplayMakesNoFolder) {
  const fs::path home = root_ / "home";
  fs::create_directory(home);
  // HOME is a fresh empty folder and no documents folder is named. XDG_RUNTIME_DIR points at a
  // path never created, so no Wayland socket can be found.
  const Outcome run = Run({"--from-menu"}, {.environment = {{"HOME", home.string()},
                                                            {"XDG_DOCUMENTS_DIR", std::nullopt},
                                                            {"DISPLAY", std::nullopt},
                                                            {"WAYLAND_DISPLAY", std::nullopt},
                                                            {"WAYLAND_SOCKET", std::nullopt},
                                                            {"QT_QPA_PLATFORM", std::nullopt},
                                                            {"XDG_RUNTIME_DIR", (root_ / "none").string()}}});
  ExpectNoDisplayLine(run, "DISPLAY is not set");
  // The display check has to fail before anything is made under HOME.
  EXPECT_TRUE(fs::is_empty(home)) << "a folder was made";
}

namespace {

// HOME and XDG_CONFIG_HOME pointed into a fresh directory, and the working directory kept, for
// the object's life.
class MenuStart : public ::testing::Test {
 protected:
  MenuStart() {
    // mkdtemp replaces the XXXXXX in pattern in place, so pattern then names the new directory.
    std::string pattern = (fs::temp_directory_path() / "velnor-menu-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary directory";
    home_ = pattern;
    // Remembered because EnterMenuFolder changes the process's working directory.
    previous_ = fs::current_path();
    Keep("HOME", home_.string());
    // FollowsTheUsersDocumentsFolder writes user-dirs.dirs under this folder.
    Keep("XDG_CONFIG_HOME", (home_ / ".config").string());
    // Removed so that a value from the machine running the tests cannot steer the documents
    // folder.
    Keep("XDG_DOCUMENTS_DIR", std::nullopt);
  }
  ~MenuStart() override {
    std::error_code ignored;
    // The working directory is restored before home_ is removed, because tests may leave it inside
    // home_. The error_code forms keep the destructor from throwing.
    fs::current_path(previous_, ignored);
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    fs::remove_all(home_, ignored);
  }

  fs::path home_;

  // Sets (or with nullopt removes) a variable until the test ends.
  void Keep(const std::string& name, const std::optional<std::string>& value) {
    // The old value is copied into saved_ before setenv or unsetenv can change it.
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }

 private:
  fs::path previous_;
  // Each Keep call adds the name and the value it had then, with nullopt meaning unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST_F(MenuStart, WorksInVelnorOfTheDocumentsFolderMadeOnFirstStart) {
  std::string error;
  // The first start makes Documents/Velnor under the new HOME and changes into it.
  ASSERT_TRUE(EnterMenuFolder(&error)) << error;
  EXPECT_TRUE(fs::is_directory(home_ / "Documents" / "Velnor"));
  EXPECT_EQ(fs::current_path(), home_ / "Documents" / "Velnor");

  // A file left by the first start, used to see whether a second start keeps it.
  std::ofstream(home_ / "Documents" / "Velnor" / "config.ini") << "1;115200;0;250;";
  fs::current_path(home_);
  // The second start must enter the existing folder, not replace it, so config.ini is still there.
  ASSERT_TRUE(EnterMenuFolder(&error)) << error;
  EXPECT_EQ(fs::current_path(), home_ / "Documents" / "Velnor");
  EXPECT_TRUE(fs::exists("config.ini")) << "a second start finds the files of the first";
}

TEST_F(MenuStart, FollowsTheUsersDocumentsFolder) {
  fs::create_directories(home_ / ".config");
  // With XDG_CONFIG_HOME set to home_/.config, this file is read and $HOME is replaced with home_.
  std::ofstream(home_ / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  std::string error;
  ASSERT_TRUE(EnterMenuFolder(&error)) << error;
  EXPECT_EQ(fs::current_path(), home_ / "Dokumente" / "Velnor");
}

TEST_F(MenuStart, SaysWhyWhenTheFolderCannotBeMade) {
  // A regular file named Documents makes creating Documents/Velnor fail.
  std::ofstream(home_ / "Documents") << "a file where the folder would be";
  const fs::path before = fs::current_path();
  std::string error;
  EXPECT_FALSE(EnterMenuFolder(&error));
  EXPECT_NE(error.find("Documents/Velnor"), std::string::npos) << error;
  // A failed start leaves the working directory where it was.
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(MenuStart, FollowsXdgDocumentsDirOfTheEnvironment) {
  // Keep overrides the constructor's removal of the variable.
  Keep("XDG_DOCUMENTS_DIR", (home_ / "Papers").string());
  std::string error;
  ASSERT_TRUE(EnterMenuFolder(&error)) << error;
  EXPECT_EQ(fs::current_path(), home_ / "Papers" / "Velnor");
}

// Without a usable HOME there is no documents folder: the start is refused with a reason, and
// no folder is made at / or under the current directory.
TEST_F(MenuStart, RefusesAHomeThatIsUnsetOrRelative) {
  struct Case {
    const char* name;
    std::optional<std::string> home;
    std::string reason;
  };
  const Case cases[] = {
      {"unset", std::nullopt, "HOME is not set"},
      {"empty", "", "HOME is not set"},
      {"relative", "relative-home", "HOME is not an absolute path (relative-home)"},
  };
  // The check at / is only meaningful if /Documents did not exist before the test.
  const bool rootHadDocuments = fs::exists("/Documents");
  // The working directory is the empty home_, so a folder made relative to it would make home_
  // non-empty.
  fs::current_path(home_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keep("HOME", c.home);
    std::string error;
    EXPECT_FALSE(EnterMenuFolder(&error));
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    EXPECT_EQ(fs::current_path(), home_);
    EXPECT_TRUE(fs::is_empty(home_)) << "a folder was made under the current directory";
    if (!rootHadDocuments) {
      EXPECT_FALSE(fs::exists("/Documents")) << "a folder was made at /";
      std::error_code ignored;
      // Clears anything made at / so that later cases start from the same state.
      fs::remove_all("/Documents", ignored);
    }
  }
}

TEST_F(MenuStart, TheReasonForAFolderThatCannotBeMadeSaysWhy) {
  std::ofstream(home_ / "Documents") << "a file where the folder would be";
  std::string error;
  EXPECT_FALSE(EnterMenuFolder(&error));
  // "Not a directory" is the strerror text for ENOTDIR, the error that mkdir hits here.
  EXPECT_EQ(error, "cannot make the folder " + (home_ / "Documents" / "Velnor").string() + ": Not a directory");
}
