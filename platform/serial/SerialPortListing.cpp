#include "platform/serial/SerialPortListing.h"

#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>

#include "platform/process/FileDescriptor.h"
#include "platform/process/TerminalText.h"
#include "platform/serial/SerialPort.h"

namespace {

// What lies under the name, when it is not a character device; empty when it is one (or there
// is nothing, which the access check says).
std::string NotACharacterDevice(const struct stat& status) {
  if (S_ISCHR(status.st_mode)) return {};
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISREG(status.st_mode)) return "a regular file";
  if (S_ISFIFO(status.st_mode)) return "a FIFO";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return "a block device";
}

// Whether the character device `status` describes is a terminal: by its class in sysfs when
// the kernel lists it there (every serial port does), else by opening it without waiting and
// without making it the controlling terminal (pseudo-terminals, which have no modem lines).
bool IsTerminal(const std::string& path, const struct stat& status) {
  char entry[64];
  std::snprintf(entry, sizeof entry, "/sys/dev/char/%u:%u/subsystem", ::major(status.st_rdev), ::minor(status.st_rdev));
  std::error_code error;
  const auto subsystem = std::filesystem::read_symlink(entry, error);
  if (!error) return subsystem.filename() == "tty";
  const FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  termios settings{};
  return fd && ::tcgetattr(fd.get(), &settings) == 0;
}

std::string Describe(const HostPort& port) {
  std::string text = port.byId.empty() ? "-" : std::filesystem::path(port.byId).filename().string();
  std::string what = port.driver;
  if (!port.usbId.empty()) what += (what.empty() ? "" : " ") + port.usbId;
  if (!port.product.empty()) what += (what.empty() ? "\"" : " \"") + port.product + "\"";
  if (!what.empty()) text += "  " + what;
  return text;
}

std::string Access(const std::string& path) {
  const std::string problem = SerialPortProblem(path);
  return problem.empty() ? "can open" : "cannot open: " + problem;
}

}  // namespace

std::string SerialPortProblem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (const std::string kind = NotACharacterDevice(status); !kind.empty()) return "not a serial device: " + kind;
  }
  if (std::string problem = SerialAccessProblem(path); !problem.empty()) return problem;
  if (!IsTerminal(path, status)) return "not a serial device: not a terminal";
  return {};
}

std::vector<std::string> PortListing(SerialPortNames& names) {
  const SerialPortNames::Map map = names.Mapping();
  std::vector<std::string> lines;
  for (const SerialPortNames::Entry& entry : map.entries) {
    std::string line = entry.name.Text() + "  ";
    if (entry.fromCommandLine) {
      std::error_code error;
      const auto target = std::filesystem::canonical(entry.path, error);
      line += entry.path;
      if (!error && target != entry.path) line += " -> " + target.string();
      line += "  --port  " + Access(entry.path);
      if (entry.port) line += "  (shadows " + entry.port->path + ", which keeps " + entry.name.Text() + ")";
    } else if (entry.port) {
      line += entry.path + "  " + Describe(*entry.port) + "  " + Access(entry.path);
    } else {
      line += "not plugged in  (" + entry.absentIdentity + ")";
    }
    lines.push_back(TerminalText(line));
  }
  for (const HostPort& port : map.unnamed)
    lines.push_back(TerminalText("no COM name  " + port.path + "  " + Describe(port) +
                                 "  (all eight names are held by devices plugged in)"));
  if (lines.empty()) lines.push_back("no serial ports found; name one with --port COMn=PATH");
  return lines;
}
