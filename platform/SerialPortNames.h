// COM1..COM8 are names; this maps each to a device path of the host, the way the original
// platform numbered its ports: a device keeps its COM number for good.
//
// A path given on the command line wins. Otherwise COMn is the device that COMn was given to
// the first time it was seen, recognised by what the kernel knows of it (a USB adapter by its
// vendor, product, serial number and interface, or by the socket it is plugged into when it
// has no serial number; an on-board port by its name). A device never seen before takes the
// lowest number no other device holds. The numbers given are kept in a small file in the
// user's configuration directory, so they hold across unplugging, other sockets and restarts.
//
// The host's ports are looked up afresh at every lookup: an adapter plugged in late is there
// at once, and one that came back under another name (ttyUSB1) is found by what it is.
//
// Threads: any; one lock guards the object.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One serial port of the host, as sysfs and udev describe it.
struct HostPort {
  std::string name;      // "ttyUSB0"
  std::string path;      // the device node, "/dev/ttyUSB0"
  std::string identity;  // what its COM number stays with
  std::string byId;      // its /dev/serial/by-id name, or empty
  std::string driver;    // "ftdi_sio", "cdc_acm", "serial"
  std::string usbId;     // "0403:6001", or empty for a port that is not on USB
  std::string product;   // the USB product text, or empty
};

class SerialPortNames {
 public:
  // Where the host's ports are looked up and the numbers kept; tests point them at a tree of
  // their own.
  struct Roots {
    std::string sysClassTty = "/sys/class/tty";
    std::string dev = "/dev";
    std::string byId = "/dev/serial/by-id";
    std::string assignments;  // the file of COM numbers; empty: they last as long as the process
  };
  // The system's folders, and the numbers in "velnor/com-ports" under $XDG_CONFIG_HOME (by
  // default ~/.config).
  static Roots HostRoots();

  static SerialPortNames& Instance();
  void SetRoots(Roots roots);

  void Assign(int number, std::string path);  // number 1..8, from the command line
  void Clear();
  // The device COM<number> opens, or nullopt when it has none now.
  std::optional<std::string> PathOf(int number);

  // What COMn stands for now: a path from the command line, a host port, or the identity of
  // a device that holds the number but is not plugged in.
  struct Entry {
    int number = 0;
    std::string path;               // empty when its device is not present
    bool fromCommandLine = false;
    std::optional<HostPort> port;   // the host port, when it is one
    std::string absentIdentity;     // the device that holds the number, when not present
  };
  // COM1..COM8 as a lookup now would map them; names that stand for nothing are left out.
  std::vector<Entry> Mapping();

  // Folders in which a change may mean that the device of COM<number> is back: the folder of a
  // path from the command line (where its symbolic link is replaced), the folder of the device
  // it led to last (`lastDevice`), or the device folder of the host.
  std::vector<std::string> WatchedFolders(int number, const std::string& lastDevice);

  // The host's serial ports: USB adapters (ttyUSB, ttyACM) in natural order, then on-board
  // ports that have a UART behind them.
  static std::vector<HostPort> FindHostPorts(const Roots& roots);

 private:
  SerialPortNames();
  // COM numbers of the host's ports now, giving numbers to devices never seen before.
  std::map<int, HostPort> NumberHostPortsLocked(std::map<int, std::string>* absent);

  std::mutex mutex_;
  Roots roots_;
  std::map<int, std::string> assigned_;
  // Numbers given while no file keeps them, in the order given.
  std::vector<std::pair<int, std::string>> unkept_;
};
