// COM1..COM8 are names; this maps each to a device path of the host, the way the original
// platform numbered its ports: a device keeps its COM name for good.
//
// A path given on the command line wins for this run. Otherwise COMn is the device that COMn
// was given to the first time it was seen (see ComNumberTable), recognised by what the kernel
// knows of it (see FindHostPorts). The names are kept in a small file in the user's
// configuration directory (see ComNumberFile), so they hold across unplugging, other sockets
// and restarts, and every name this process gave or used holds for the rest of the process
// whatever becomes of the file. A path from the command line only shadows a name for the run:
// the device that holds the name in the file keeps it.
//
// The host's ports are looked up afresh at every lookup: an adapter plugged in late is there
// at once, and one that came back under another name (ttyUSB1) is found by what it is.
//
// Threads: any; one lock guards the object. The program makes one table and hands it down.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/serial/ComNumberTable.h"
#include "platform/serial/SerialHostPorts.h"
#include "vocabulary/ComName.h"

class SerialPortNames {
 public:
  // Where the host's ports are looked up and the names kept; tests point them at a tree of
  // their own.
  struct Roots : HostPortRoots {
    std::string assignments;  // the file of COM names; empty: they last as long as the process
  };
  // The system's folders, and the names in "velnor/com-ports" under $XDG_CONFIG_HOME (by
  // default ~/.config).
  static Roots HostRoots();

  // A table of its own on `roots` (the program's: HostRoots()), timed by the system's wall
  // clock unless `now` is given.
  explicit SerialPortNames(Roots roots, std::function<ComNumberTable::Seconds()> now = nullptr);
  SerialPortNames(const SerialPortNames&) = delete;
  SerialPortNames& operator=(const SerialPortNames&) = delete;

  // Starts afresh on `roots`: the names this table gave and the problems it said are
  // forgotten, as at a new start of the program. Kept for the tests that restart the program
  // within one table.
  void SetRoots(Roots roots);
  // Where a problem with the file or the host's ports is said, each one once per process, as
  // one line: the file cannot be read (the names are given afresh for this run and the file is
  // left as it is), cannot be written (the names hold for this run only), the host's ports
  // cannot be listed. Standard error unless set.
  void SetReport(std::function<void(const std::string&)> report);

  void Assign(ComName name, std::string path);  // from the command line
  void Assign(int number, std::string path);    // the same for COM<number>; other numbers are ignored
  void Clear();
  // The device the name opens, or nullopt when it has none now.
  std::optional<std::string> PathOf(ComName name);
  std::optional<std::string> PathOf(int number);  // nullopt for a number outside 1..8

  // What COMn stands for now: a path from the command line, a host port, or the identity of
  // a device that holds the name but is not plugged in.
  struct Entry {
    ComName name;
    std::string path;  // empty when its device is not present
    bool fromCommandLine = false;
    // The host port it opens; with a path from the command line, the plugged-in device that
    // keeps the name and is shadowed for this run.
    std::optional<HostPort> port;
    std::string absentIdentity;  // the device that holds the name, when not present
  };
  struct Map {
    std::vector<Entry> entries;     // COM1..COM8; names that stand for nothing are left out
    std::vector<HostPort> unnamed;  // host ports with no name: all eight are held by devices present
  };
  // The names as a lookup now would map them.
  Map Mapping();

  // Folders in which a change may mean that the device of the name is back: the folder of a
  // path from the command line (where its symbolic link is replaced), the folder of the device
  // it led to last (`lastDevice`), or the device folder of the host.
  std::vector<std::string> WatchedFolders(ComName name, const std::string& lastDevice);
  std::vector<std::string> WatchedFolders(int number, const std::string& lastDevice);

 private:
  struct Lookup {
    std::map<ComName, HostPort> ports;      // the names of the host's ports plugged in now
    std::map<ComName, std::string> absent;  // names held by devices not plugged in
    std::vector<HostPort> unnamed;
    std::vector<std::string> problems;  // to be said, once each
  };
  // Names the host's ports now, giving names to devices never seen before, and keeps them.
  Lookup LookUpLocked();
  void Say(const std::vector<std::string>& problems);

  std::mutex mutex_;
  Roots roots_;
  std::map<ComName, std::string> assigned_;
  // Every name this process gave or used, with its last-seen time: what holds for the
  // process whatever the file does.
  ComNumberTable remembered_;
  std::set<std::string> said_;
  std::function<void(const std::string&)> report_;
  std::function<ComNumberTable::Seconds()> now_;
};
