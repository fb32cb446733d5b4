#include "platform/SerialPortNames.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

#include "platform/Files.h"

namespace fs = std::filesystem;

namespace {

using Table = std::vector<std::pair<int, std::string>>;  // COM number and identity, oldest first

constexpr int kFirstNumber = 1;
constexpr int kLastNumber = 8;
constexpr const char* kTableHeader =
    "# COM names of the serial devices this account has used with velnor: one line each, COMn and the device.\n";

// The first line of a small sysfs file, without its line end; empty when it cannot be read.
std::string ReadAttribute(const fs::path& file) {
  const auto text = ReadWholeFile(file.string());
  if (!text) return {};
  return text->substr(0, text->find_first_of("\r\n"));
}

// A USB string as one word: serial numbers may hold blanks, which the table separates by.
std::string OneWord(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) c = '_';
  return text;
}

// ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& s) {
    const auto digits = s.find_first_of("0123456789");
    const std::string stem = s.substr(0, digits);
    const long number = digits == std::string::npos ? -1 : std::strtol(s.c_str() + digits, nullptr, 10);
    return std::make_pair(stem, number);
  };
  return split(a) < split(b);
}

// An on-board port whose line the kernel lists without a UART behind it (most ttyS* of a PC).
// serial_core says so in its `type` attribute (PORT_UNKNOWN is 0), which every user may read;
// a port whose type cannot be read is kept, so that the numbering never depends on
// permissions.
bool HasNoUart(const fs::path& entry) {
  const fs::path type = entry / "type";
  std::error_code error;
  if (!fs::exists(type, error)) return false;
  const std::string text = ReadAttribute(type);
  return !text.empty() && std::strtol(text.c_str(), nullptr, 10) == 0;
}

// The driver that serves the port, skipping the serial core's own port and controller
// devices that stand between the tty and the hardware on newer kernels.
std::string DriverOf(fs::path device) {
  for (int level = 0; level < 4 && !device.empty(); ++level, device = device.parent_path()) {
    std::error_code error;
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (error) continue;
    if (driver.parent_path().parent_path().filename() == "serial-base") continue;
    return driver.filename().string();
  }
  return {};
}

// What the kernel knows of the USB device behind a port, when there is one.
struct UsbFacts {
  std::string usbId, product, serial, socket, interface;
};

std::optional<UsbFacts> UsbFactsOf(const fs::path& device) {
  fs::path below;
  fs::path at = device;
  for (int level = 0; level < 6 && at.has_relative_path(); ++level, below = at, at = at.parent_path()) {
    std::error_code error;
    if (!fs::exists(at / "idVendor", error)) continue;
    UsbFacts facts;
    facts.usbId = ReadAttribute(at / "idVendor") + ":" + ReadAttribute(at / "idProduct");
    facts.product = ReadAttribute(at / "product");
    facts.serial = OneWord(ReadAttribute(at / "serial"));
    facts.socket = at.filename().string();  // "1-2.3": bus and the ports on the way to it
    facts.interface = below.empty() ? "" : ReadAttribute(below / "bInterfaceNumber");
    return facts;
  }
  return std::nullopt;
}

std::string UsbIdentity(const UsbFacts& usb, bool bySocket) {
  std::string identity = "usb:" + usb.usbId;
  identity += !bySocket && !usb.serial.empty() ? ":serial=" + usb.serial : ":socket=" + usb.socket;
  if (!usb.interface.empty()) identity += ":if" + usb.interface;
  return identity;
}

Table ParseTable(const std::string& text) {
  Table table;
  std::set<int> numbers;
  std::set<std::string> identities;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 6 || line.compare(0, 3, "COM") != 0 || line[4] != ' ') continue;
    const int number = line[3] - '0';
    const std::string identity = line.substr(5);
    if (number < kFirstNumber || number > kLastNumber || identity.empty()) continue;
    if (!numbers.insert(number).second || !identities.insert(identity).second) continue;
    table.emplace_back(number, identity);
  }
  return table;
}

std::string FormatTable(const Table& table) {
  std::string text = kTableHeader;
  for (const auto& [number, identity] : table) text += "COM" + std::to_string(number) + " " + identity + "\n";
  return text;
}

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

}  // namespace

SerialPortNames::Roots SerialPortNames::HostRoots() {
  Roots roots;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;  // relative values are to be ignored
  } else {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/')
      home = env;
    else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/')
      home = user->pw_dir;
    if (!home.empty()) config = PathIn(home, ".config");
  }
  if (!config.empty()) roots.assignments = PathIn(PathIn(config, "velnor"), "com-ports");
  return roots;
}

SerialPortNames::SerialPortNames() : roots_(HostRoots()) {}

SerialPortNames& SerialPortNames::Instance() {
  static SerialPortNames names;
  return names;
}

void SerialPortNames::SetRoots(Roots roots) {
  std::lock_guard lock(mutex_);
  roots_ = std::move(roots);
  unkept_.clear();
}

void SerialPortNames::Assign(int number, std::string path) {
  std::lock_guard lock(mutex_);
  assigned_[number] = std::move(path);
}

void SerialPortNames::Clear() {
  std::lock_guard lock(mutex_);
  assigned_.clear();
}

std::optional<std::string> SerialPortNames::PathOf(int number) {
  std::lock_guard lock(mutex_);
  if (auto it = assigned_.find(number); it != assigned_.end()) return it->second;
  if (number < kFirstNumber || number > kLastNumber) return std::nullopt;
  const auto ports = NumberHostPortsLocked(nullptr);
  if (auto it = ports.find(number); it != ports.end()) return it->second.path;
  return std::nullopt;
}

std::vector<SerialPortNames::Entry> SerialPortNames::Mapping() {
  std::lock_guard lock(mutex_);
  std::map<int, std::string> absent;
  auto ports = NumberHostPortsLocked(&absent);
  std::vector<Entry> entries;
  for (int number = kFirstNumber; number <= kLastNumber; ++number) {
    Entry entry;
    entry.number = number;
    if (auto it = assigned_.find(number); it != assigned_.end()) {
      entry.path = it->second;
      entry.fromCommandLine = true;
    } else if (auto port = ports.find(number); port != ports.end()) {
      entry.path = port->second.path;
      entry.port = std::move(port->second);
    } else if (auto gone = absent.find(number); gone != absent.end()) {
      entry.absentIdentity = gone->second;
    } else {
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<std::string> SerialPortNames::WatchedFolders(int number, const std::string& lastDevice) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> folders;
  if (auto it = assigned_.find(number); it != assigned_.end())
    folders.push_back(FolderOf(it->second));
  else
    folders.push_back(roots_.dev);
  if (!lastDevice.empty() && FolderOf(lastDevice) != folders.front()) folders.push_back(FolderOf(lastDevice));
  return folders;
}

std::map<int, HostPort> SerialPortNames::NumberHostPortsLocked(std::map<int, std::string>* absent) {
  const std::vector<HostPort> found = FindHostPorts(roots_);
  Table table = unkept_;
  if (!roots_.assignments.empty()) {
    const auto text = ReadTextFile(roots_.assignments);
    table = text ? ParseTable(*text) : Table{};
  }

  std::map<int, HostPort> ports;
  std::set<std::string> present;
  std::vector<const HostPort*> newcomers;
  for (const HostPort& port : found) {
    present.insert(port.identity);
    const auto known = std::find_if(table.begin(), table.end(), [&](const auto& row) { return row.second == port.identity; });
    if (known == table.end())
      newcomers.push_back(&port);
    else if (!assigned_.contains(known->first))
      ports[known->first] = port;
  }

  bool changed = false;
  for (const HostPort* port : newcomers) {
    // The lowest number that neither the command line nor a device holds; when every one is
    // held, the number of the device given one longest ago that is not plugged in now.
    int number = 0;
    for (int n = kFirstNumber; n <= kLastNumber && number == 0; ++n) {
      const bool held = std::any_of(table.begin(), table.end(), [&](const auto& row) { return row.first == n; });
      if (!held && !assigned_.contains(n)) number = n;
    }
    if (number == 0) {
      const auto oldest = std::find_if(table.begin(), table.end(), [&](const auto& row) {
        return !present.contains(row.second) && !assigned_.contains(row.first);
      });
      if (oldest == table.end()) continue;  // eight devices present: this one has no COM name
      number = oldest->first;
      table.erase(oldest);
    }
    table.emplace_back(number, port->identity);
    ports[number] = *port;
    changed = true;
  }

  if (changed) {
    if (roots_.assignments.empty()) {
      unkept_ = table;
    } else {
      // Best effort: without the file the numbers still hold for this process.
      std::error_code ignored;
      fs::create_directories(fs::path(roots_.assignments).parent_path(), ignored);
      if (!WriteWholeFile(roots_.assignments, FormatTable(table))) unkept_ = table;
    }
  }
  if (absent) {
    for (const auto& [number, identity] : table)
      if (!present.contains(identity) && !assigned_.contains(number)) (*absent)[number] = identity;
  }
  return ports;
}

std::vector<HostPort> SerialPortNames::FindHostPorts(const Roots& roots) {
  std::vector<HostPort> usb, onBoard;
  std::map<std::string, std::string> bySocket;  // a USB port's name -> its identity by socket
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(roots.sysClassTty, error)) {
    std::error_code linkError;
    const fs::path device = fs::canonical(entry.path() / "device", linkError);
    if (linkError) continue;  // virtual terminals and pseudo-terminals have no device
    if (HasNoUart(entry.path())) continue;
    HostPort port;
    port.name = entry.path().filename().string();
    port.path = PathIn(roots.dev, port.name);
    port.driver = DriverOf(device);
    if (const auto facts = UsbFactsOf(device)) {
      port.usbId = facts->usbId;
      port.product = facts->product;
      port.identity = UsbIdentity(*facts, false);
      bySocket[port.name] = UsbIdentity(*facts, true);
      usb.push_back(std::move(port));
    } else {
      port.identity = "tty:" + port.name;
      onBoard.push_back(std::move(port));
    }
  }
  // Adapters that give the same serial number (cheap ones often do) are told apart by socket.
  std::map<std::string, int> uses;
  for (const HostPort& port : usb) ++uses[port.identity];
  for (HostPort& port : usb)
    if (uses[port.identity] > 1) port.identity = bySocket[port.name];

  const auto byName = [](const HostPort& a, const HostPort& b) { return NaturalLess(a.name, b.name); };
  std::sort(usb.begin(), usb.end(), byName);
  std::sort(onBoard.begin(), onBoard.end(), byName);
  std::vector<HostPort> ports;
  for (auto* group : {&usb, &onBoard})
    for (HostPort& port : *group) ports.push_back(std::move(port));

  std::error_code byIdError;
  for (const auto& link : fs::directory_iterator(roots.byId, byIdError)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(link.path(), linkError).filename().string();
    if (linkError) continue;
    for (HostPort& port : ports)
      if (port.name == target) port.byId = link.path().string();
  }
  return ports;
}
