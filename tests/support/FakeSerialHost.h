// A host's serial ports as sysfs, /dev and udev's /dev/serial/by-id show them, built in a
// temporary folder for the port lookup's roots: USB adapters (FTDI-like usb-serial ttyUSB, or
// CDC-ACM ttyACM boards) in USB sockets, and on-board ports.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/serial/SerialPortNames.h"

class FakeSerialHost {
 public:
  struct Usb {
    std::string tty;     // "ttyUSB0"; a "ttyACM" name makes a CDC-ACM board
    std::string socket;  // "1-2", the USB path of the device
    std::string usbId;   // "0403:6001"
    std::string serial;  // empty: the device has none
    std::string product;
    std::string driver;  // "ftdi_sio", "cdc_acm"
    std::string byId;    // the by-id link's name; empty: none
  };

  FakeSerialHost();
  ~FakeSerialHost();
  FakeSerialHost(const FakeSerialHost&) = delete;
  FakeSerialHost& operator=(const FakeSerialHost&) = delete;

  // The roots of this host; the COM numbers are kept in `assignments` (in the tree).
  SerialPortNames::Roots Roots() const;
  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path Dev(const std::string& tty) const { return root_ / "dev" / tty; }
  std::filesystem::path Assignments() const { return root_ / "config" / "velnor" / "com-ports"; }

  // Plugs the adapter in: its sysfs device, its tty, then its device node (a symbolic link to
  // `node` when given, else an empty file) and its by-id link, in the order the kernel and udev
  // make them.
  void Plug(const Usb& usb, const std::optional<std::string>& node = std::nullopt);
  // Pulls it out: the by-id link, the node, the tty and the USB device go.
  void Unplug(const Usb& usb);
  // An on-board port served by `driver` ("serial8250", or "port" under serial-base as newer
  // kernels show it) whose sysfs `type` holds `type` (nullopt: no such attribute); with
  // `typeReadable` false the attribute may be read by nobody. Its device node is a symbolic
  // link to `node` when given, else an empty file.
  void AddOnBoard(const std::string& tty, const std::string& driver, std::optional<int> type, bool typeReadable = true,
                  const std::optional<std::string>& node = std::nullopt);

 private:
  std::filesystem::path root_;
};
