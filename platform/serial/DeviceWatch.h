// Tells when something changes in a few folders: an entry is created, moved in or given other
// attributes (a device node appears, udev gives it its group, a symbolic link is replaced).
// The kernel says so (inotify); the watch's own thread waits for it and uses no processor
// time meanwhile. A folder that does not exist (yet) is watched through the nearest folder
// above it that does, and watched itself once it appears.
//
// Threads: `changed` runs on the watch's thread, once as soon as the watches are in place (so
// that nothing that happened before them goes unseen) and once after every batch of
// notifications. The destructor stops that thread and waits for it, so `changed` must never
// wait for the thread that destroys the watch.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/FileDescriptor.h"

class DeviceWatch {
 public:
  // nullptr, with the reason in `error`, when the kernel gives no watch.
  static std::unique_ptr<DeviceWatch> Start(std::vector<std::string> folders, std::function<void()> changed,
                                            std::string* error);
  ~DeviceWatch();
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

 private:
  DeviceWatch(std::vector<std::string> folders, std::function<void()> changed, FileDescriptor inotifyFd,
              FileDescriptor wakeFd);
  void Run();
  // Watches every folder, or the nearest existing one above it; drops watches no longer needed.
  void Arm();

  const std::vector<std::string> folders_;
  const std::function<void()> changed_;
  FileDescriptor inotifyFd_;
  FileDescriptor wakeFd_;
  std::map<int, std::string> watches_;  // watch descriptor -> folder; the watch thread's own
  std::thread thread_;
};
