/*
 * Maps COM names to serial device paths. A path given through Assign wins. Otherwise LookUpLocked
 * lists the host's ports and numbers each port's identity through a ComNumberTable, held in this
 * process and, when an assignments file is known, in that file. It then sorts the ports into
 * named, unnamed and absent. PathOf and Mapping hold mutex_ for the lookup and release it before
 * Say hands new problems to the report callback; WatchedFolders names the folders whose changes
 * can alter the answer.
 */
#include "platform/serial/SerialPortNames.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <pwd.h>
#include <unistd.h>

#include "platform/files/Files.h"
#include "platform/process/TerminalText.h"
#include "platform/serial/ComNumberFile.h"

namespace fs = std::filesystem;

namespace {

// A bare name such as "ttyUSB0" gives ".", so a watch still has a folder to look at.
std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

ComNumberTable::Seconds SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void ToStandardError(const std::string& line) { std::cerr << line << std::endl; }

}  // namespace

// An XDG_CONFIG_HOME or HOME that is not absolute is passed over; with no config folder found,
// assignments stays empty and LookUpLocked keeps names in memory alone.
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

// An empty `now` falls back to the system clock in seconds, which each lookup hands to
// ComNumberTable::Number.
SerialPortNames::SerialPortNames(Roots roots, std::function<ComNumberTable::Seconds()> now)
    : roots_(std::move(roots)), report_(ToStandardError), now_(now ? std::move(now) : SystemSeconds) {}

// Clearing remembered_ keeps names from the old roots out of the new file; clearing said_ lets the
// new roots' problems be reported again.
void SerialPortNames::SetRoots(Roots roots) {
  std::lock_guard lock(mutex_);
  roots_ = std::move(roots);
  remembered_ = {};
  said_.clear();
}

void SerialPortNames::SetReport(std::function<void(const std::string&)> report) {
  std::lock_guard lock(mutex_);
  report_ = report ? std::move(report) : ToStandardError;
}

void SerialPortNames::Assign(ComName name, std::string path) {
  std::lock_guard lock(mutex_);
  assigned_[name] = std::move(path);
}

// A number ComName::FromNumber rejects is dropped without a word.
void SerialPortNames::Assign(int number, std::string path) {
  if (const auto name = ComName::FromNumber(number)) Assign(*name, std::move(path));
}

void SerialPortNames::Clear() {
  std::lock_guard lock(mutex_);
  assigned_.clear();
}

// An assigned path answers without looking at the host. Say runs after unlocking, since it takes
// mutex_ itself and calls the report callback.
std::optional<std::string> SerialPortNames::PathOf(ComName name) {
  std::unique_lock lock(mutex_);
  if (auto it = assigned_.find(name); it != assigned_.end()) return it->second;
  Lookup lookup = LookUpLocked();
  lock.unlock();
  Say(lookup.problems);
  if (auto it = lookup.ports.find(name); it != lookup.ports.end()) return it->second.path;
  return std::nullopt;
}

std::optional<std::string> SerialPortNames::PathOf(int number) {
  if (const auto name = ComName::FromNumber(number)) return PathOf(*name);
  return std::nullopt;
}

// A name gets an entry when it is assigned, plugged in or remembered for an absent device; any
// other name is skipped. The assignments are copied under the lock so the loop runs without it.
SerialPortNames::Map SerialPortNames::Mapping() {
  std::unique_lock lock(mutex_);
  Lookup lookup = LookUpLocked();
  const auto assigned = assigned_;
  lock.unlock();
  Say(lookup.problems);

  Map map;
  for (int number = ComName::kFirst; number <= ComName::kLast; ++number) {
    const ComName name = *ComName::FromNumber(number);
    Entry entry{name};
    const auto port = lookup.ports.find(name);
    if (port != lookup.ports.end()) entry.port = std::move(port->second);
    if (auto it = assigned.find(name); it != assigned.end()) {
      entry.path = it->second;
      entry.fromCommandLine = true;
    } else if (entry.port) {
      entry.path = entry.port->path;
    } else if (auto gone = lookup.absent.find(name); gone != lookup.absent.end()) {
      entry.absentIdentity = gone->second;
    } else {
      continue;
    }
    map.entries.push_back(std::move(entry));
  }
  map.unnamed = std::move(lookup.unnamed);
  return map;
}

// COM3 assigned "/dev/serial/by-id/x" with lastDevice "/dev/ttyUSB0" gives {"/dev/serial/by-id",
// "/dev"}; a second folder equal to the first is not added.
std::vector<std::string> SerialPortNames::WatchedFolders(ComName name, const std::string& lastDevice) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> folders;
  if (auto it = assigned_.find(name); it != assigned_.end())
    folders.push_back(FolderOf(it->second));
  else
    folders.push_back(roots_.dev);
  if (!lastDevice.empty() && FolderOf(lastDevice) != folders.front()) folders.push_back(FolderOf(lastDevice));
  return folders;
}

std::vector<std::string> SerialPortNames::WatchedFolders(int number, const std::string& lastDevice) {
  if (const auto name = ComName::FromNumber(number)) return WatchedFolders(*name, lastDevice);
  // A number with no ComName can have no assignment, so the device root is watched.
  std::lock_guard lock(mutex_);
  return {roots_.dev};
}

// Runs with mutex_ held, since it reads and writes remembered_ and said_.
SerialPortNames::Lookup SerialPortNames::LookUpLocked() {
  Lookup lookup;
  std::vector<std::string> problems;
  const HostPortList host = FindHostPorts(roots_);
  if (!host.problem.empty()) problems.push_back(host.problem);
  std::vector<std::string> present;
  for (const HostPort& port : host.ports) present.push_back(port.identity);

  // What this process remembers comes in wherever the file has no word on it, so that a name
  // given and not kept (or kept and then lost with the file) is never given again.
  const ComNumberTable::Seconds now = now_();
  const auto name = [&](ComNumberTable& table) {
    table.Keep(remembered_);
    table.Number(present, now);
  };
  ComNumberTable table = remembered_;
  if (roots_.assignments.empty()) {
    name(table);
  } else {
    const ComNumberFile file(roots_.assignments);
    const ComNumberFile::Read read = file.Load();
    table = read.table;
    name(table);
    // A file that cannot be read is never written; remembered_ keeps this run's names steady.
    if (!read.problem.empty()) {
      problems.push_back("COM names: " + read.problem +
                         "; devices are named for this run only, and the file is left as it is");
    } else if (!(table == read.table)) {
      // Written only when naming changed what was read; Update applies `name` again and its table
      // replaces this one.
      ComNumberFile::Updated updated = file.Update(name);
      table = std::move(updated.table);
      if (!updated.problem.empty())
        problems.push_back("COM names: " + updated.problem + "; the names given hold for this run only");
    }
  }
  // Kept whatever became of the file, so later lookups never hand out a name already given.
  remembered_ = table;

  for (const HostPort& port : host.ports) {
    if (const auto given = table.NameOf(port.identity))
      lookup.ports.emplace(*given, port);
    else
      lookup.unnamed.push_back(port);
  }
  // A row whose identity is not plugged in becomes absent, listed as not plugged in.
  for (const ComNumberTable::Row& row : table.Rows())
    if (!lookup.ports.contains(row.name)) lookup.absent.emplace(row.name, row.identity);
  // Each problem text passes once, until SetRoots clears said_.
  for (std::string& problem : problems)
    if (said_.insert(problem).second) lookup.problems.push_back(std::move(problem));
  return lookup;
}

// report_ is copied under the lock and called without it.
void SerialPortNames::Say(const std::vector<std::string>& problems) {
  std::function<void(const std::string&)> report;
  {
    std::lock_guard lock(mutex_);
    report = report_;
  }
  for (const std::string& problem : problems) report(TerminalText(problem));  // paths may hold anything
}
