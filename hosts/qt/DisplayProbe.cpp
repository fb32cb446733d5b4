#include "hosts/qt/DisplayProbe.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>

#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include "platform/process/FileDescriptor.h"

namespace {

// What a probe found: empty when the display answered, else why not.
using Finding = std::string;

// Runs `probe` on a thread of its own and waits for it at most kDisplayAnswerTime: a display
// whose socket accepts and never answers would hold a connect for ever. A probe that does not
// finish in time is left to itself; the program ends soon after.
template <class Probe>
Finding WithinTime(Probe probe, const std::string& silence) {
  auto finding = std::make_shared<std::promise<Finding>>();
  std::future<Finding> result = finding->get_future();
  std::thread([finding, probe] { finding->set_value(probe()); }).detach();
  if (result.wait_for(kDisplayAnswerTime) != std::future_status::ready) return silence;
  return result.get();
}

std::string Seconds() { return std::to_string(std::chrono::seconds(kDisplayAnswerTime).count()) + " s"; }

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The text a refusing X server gives, which libxcb writes to standard error itself: caught
// in a pipe for the probe's time, so that it becomes part of the one line.
class CaughtStandardError {
 public:
  CaughtStandardError() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    read_.reset(ends[0]);
    FileDescriptor write(ends[1]);
    saved_.reset(::fcntl(2, F_DUPFD_CLOEXEC, 3));
    if (saved_) ::dup2(write.get(), 2);
  }
  ~CaughtStandardError() { Restore(); }

  // Standard error back as it was; what was written meanwhile, on one line.
  std::string Restore() {
    if (!saved_) return {};
    ::dup2(saved_.get(), 2);
    saved_.reset();
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(read_.get(), buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    for (char& c : text)
      if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

 private:
  FileDescriptor read_;
  FileDescriptor saved_;
};

Finding XServerFinding() {
  const std::string display = Variable("DISPLAY");
  if (display.empty()) return "DISPLAY is not set";
  const std::string named = "the X server of DISPLAY=" + display;
  CaughtStandardError caught;
  const Finding finding = WithinTime(
      [] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const int error = xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        if (error == 0) return Finding();
        if (error == XCB_CONN_CLOSED_PARSE_ERR) return Finding("cannot be parsed");
        if (error == XCB_CONN_CLOSED_INVALID_SCREEN) return Finding("has no such screen");
        return Finding("refused or cannot be reached");
      },
      "did not answer within " + Seconds());
  const std::string said = caught.Restore();
  if (finding.empty()) return {};
  if (!said.empty()) return named + " refused the connection: " + said;
  return named + " " + finding;
}

void Quiet(const char*, va_list) {}

// A socket handed down by the compositor can be connected only once, so it is left to Qt; it
// must at least be an open socket.
Finding WaylandSocketFinding(const std::string& socket) {
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(socket.c_str(), &end, 10);
  struct stat status {};
  if (socket.empty() || *end != '\0' || errno != 0 || fd < 0 || fd > 65535 ||
      ::fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode))
    return "WAYLAND_SOCKET=" + socket + " is no open socket";
  return {};
}

Finding WaylandFinding() {
  if (const char* socket = std::getenv("WAYLAND_SOCKET")) return WaylandSocketFinding(socket);
  const std::string name = Variable("WAYLAND_DISPLAY").empty() ? "wayland-0" : Variable("WAYLAND_DISPLAY");
  const std::string named = "the Wayland compositor of WAYLAND_DISPLAY=" + name;
  wl_log_set_handler_client(Quiet);  // its complaints would make a second line
  const Finding finding = WithinTime(
      [] {
        wl_display* display = wl_display_connect(nullptr);
        if (!display) return Finding(std::string("cannot be reached (") + std::strerror(errno) + ")");
        const int answered = wl_display_roundtrip(display);
        wl_display_disconnect(display);
        return answered < 0 ? Finding("closed the connection") : Finding();
      },
      "did not answer within " + Seconds());
  return finding.empty() ? Finding() : named + " " + finding;
}

// The platform plugins of this Qt by the names QT_QPA_PLATFORM gives them, with the file
// each is in.
struct Platform {
  std::string_view name;
  std::string_view file;  // libq<file>.so
};
constexpr Platform kPlatforms[] = {
    {"xcb", "xcb"},
    {"wayland", "wayland-generic"},
    {"wayland-egl", "wayland-egl"},
    {"offscreen", "offscreen"},
    {"minimal", "minimal"},
    {"minimalegl", "minimalegl"},
    {"vnc", "vnc"},
    {"linuxfb", "linuxfb"},
    {"eglfs", "eglfs"},
    {"vkkhrdisplay", "vkkhrdisplay"},
};

// Whether a platform plugin of this name is where Qt looks for one.
bool HasPlatform(std::string_view name) {
  std::string file(name);
  for (const Platform& platform : kPlatforms)
    if (platform.name == name) file = platform.file;
  const QString library = QString::fromStdString("libq" + file + ".so");
  QStringList folders{QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).filePath("platforms")};
  if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty()) folders << own;
  for (const QString& path : qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts))
    folders << QDir(path).filePath("platforms");
  for (const QString& folder : folders)
    if (QFileInfo::exists(QDir(folder).filePath(library))) return true;
  return false;
}

std::string Joined(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) text += (text.empty() ? "" : "; ") + finding;
  return text;
}

// QT_QPA_PLATFORM: platform names separated by ';', each perhaps followed by ':options'; Qt
// takes the first it can start.
bool NamedPlatformAnswers(std::string_view names, std::string* reason) {
  std::vector<Finding> findings;
  for (;;) {
    const std::size_t semicolon = names.find(';');
    std::string_view name = names.substr(0, semicolon);
    name = name.substr(0, name.find(':'));
    if (!name.empty()) {
      Finding finding;
      if (!HasPlatform(name))
        finding = "QT_QPA_PLATFORM=" + std::string(name) + " names no platform of this Qt";
      else if (name == "xcb")
        finding = XServerFinding();
      else if (name.starts_with("wayland"))
        finding = WaylandFinding();
      // offscreen, vnc, eglfs and the like need no display server
      if (finding.empty()) return true;
      findings.push_back(finding);
    }
    if (semicolon == std::string_view::npos) break;
    names.remove_prefix(semicolon + 1);
  }
  *reason = findings.empty() ? "QT_QPA_PLATFORM names no platform" : Joined(findings);
  return false;
}

}  // namespace

bool PrepareDisplay(std::string* reason) {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform)
    return NamedPlatformAnswers(platform, reason);
  // Both at once: each may take the whole of its time.
  auto wayland = std::async(std::launch::async, WaylandFinding);
  const Finding x = XServerFinding();
  const Finding w = wayland.get();
  if (x.empty() != w.empty()) ::setenv("QT_QPA_PLATFORM", x.empty() ? "xcb" : "wayland", 1);
  if (x.empty() || w.empty()) return true;
  *reason = Joined({x, w});
  return false;
}
