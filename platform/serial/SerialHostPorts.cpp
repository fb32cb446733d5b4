#include "platform/serial/SerialHostPorts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/files/Files.h"

namespace fs = std::filesystem;

namespace {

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
    facts.usbId = OneWord(ReadAttribute(at / "idVendor") + ":" + ReadAttribute(at / "idProduct"));
    facts.product = ReadAttribute(at / "product");
    facts.serial = OneWord(ReadAttribute(at / "serial"));
    facts.socket = OneWord(at.filename().string());  // "1-2.3": bus and the ports on the way to it
    facts.interface = below.empty() ? "" : OneWord(ReadAttribute(below / "bInterfaceNumber"));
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

}  // namespace

HostPortList FindHostPorts(const HostPortRoots& roots) {
  HostPortList list;
  std::vector<HostPort> usb, onBoard;
  std::map<std::string, std::string> bySocket;  // a USB port's name -> its identity by socket
  std::error_code error;
  fs::directory_iterator entries(roots.sysClassTty, error);
  if (error) {
    list.problem = "cannot list the serial ports in " + roots.sysClassTty + ": " + error.message();
    return list;
  }
  for (const auto& entry : entries) {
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
      port.identity = "tty:" + OneWord(port.name);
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
  for (auto* group : {&usb, &onBoard})
    for (HostPort& port : *group) list.ports.push_back(std::move(port));

  // Missing on a host without USB adapters: nothing to say then.
  std::error_code byIdError;
  for (const auto& link : fs::directory_iterator(roots.byId, byIdError)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(link.path(), linkError).filename().string();
    if (linkError) continue;
    for (HostPort& port : list.ports)
      if (port.name == target) port.byId = link.path().string();
  }
  return list;
}
