// The host's serial ports as sysfs, /dev and udev's /dev/serial/by-id show them: what is
// plugged in now and what each port is, nothing more. No numbers, no files of the program's
// own; what cannot be read is said in the answer, not decided here.
#pragma once

#include <string>
#include <vector>

// One serial port of the host, as sysfs and udev describe it.
struct HostPort {
  std::string name;      // "ttyUSB0"
  std::string path;      // the device node, "/dev/ttyUSB0"
  std::string identity;  // what the device is, whatever its name and socket: one word
  std::string byId;      // its /dev/serial/by-id name, or empty
  std::string driver;    // "ftdi_sio", "cdc_acm", "serial"
  std::string usbId;     // "0403:6001", or empty for a port that is not on USB
  std::string product;   // the USB product text as the device gives it, or empty
};

// Where the host's ports are looked up; tests point them at a tree of their own.
struct HostPortRoots {
  std::string sysClassTty = "/sys/class/tty";
  std::string dev = "/dev";
  std::string byId = "/dev/serial/by-id";
};

struct HostPortList {
  std::vector<HostPort> ports;
  std::string problem;  // why the ports could not be listed (the ports are then none); else empty
};

// The host's serial ports: USB adapters (ttyUSB, ttyACM) in natural order, then on-board ports
// that have a UART behind them. A USB adapter's identity is its vendor, product, serial number
// and interface, or the socket it is plugged into when it has no serial number or shares it
// with another adapter plugged in; an on-board port's is its name.
HostPortList FindHostPorts(const HostPortRoots& roots);
