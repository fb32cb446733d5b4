/*
 * Watches folders with inotify on its own thread and calls `changed` once at start and again after
 * each batch of events, without saying what changed. Start makes both descriptors before the
 * object, so a failure returns null with no thread running; the destructor writes to the eventfd
 * to end the poll and joins.
 */
#include "platform/serial/DeviceWatch.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// IN_ONLYDIR makes a watch on something that is not a folder fail with ENOTDIR, which Arm treats
// like a missing folder.
constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

std::unique_ptr<DeviceWatch> DeviceWatch::Start(std::vector<std::string> folders, std::function<void()> changed,
                                                std::string* error) {
  FileDescriptor inotifyFd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!inotifyFd) {
    if (error) *error = std::string("inotify: ") + std::strerror(errno);
    return nullptr;
  }
  FileDescriptor wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wakeFd) {
    if (error) *error = std::string("eventfd: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<DeviceWatch>(
      new DeviceWatch(std::move(folders), std::move(changed), std::move(inotifyFd), std::move(wakeFd)));
}

DeviceWatch::DeviceWatch(std::vector<std::string> folders, std::function<void()> changed, FileDescriptor inotifyFd,
                         FileDescriptor wakeFd)
    : folders_(std::move(folders)),
      changed_(std::move(changed)),
      inotifyFd_(std::move(inotifyFd)),
      wakeFd_(std::move(wakeFd)),
      thread_(&DeviceWatch::Run, this) {}

DeviceWatch::~DeviceWatch() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_.get(), &one, sizeof one);
  thread_.join();
}

void DeviceWatch::Arm() {
  std::set<int> wanted;
  for (const std::string& folder : folders_) {
    // A missing folder is watched through its nearest existing parent, where its creation shows as
    // IN_CREATE; the next Arm then watches the folder itself.
    std::filesystem::path at = folder.empty() ? "." : folder;
    for (;;) {
      const int wd = ::inotify_add_watch(inotifyFd_.get(), at.c_str(), kFolderEvents);
      if (wd >= 0) {
        wanted.insert(wd);
        watches_[wd] = at.string();
        break;
      }
      if (errno != ENOENT && errno != ENOTDIR) break;
      const std::filesystem::path up = at.parent_path();
      if (up.empty() || up == at) break;
      at = up;
    }
  }
  // inotify_add_watch returns the same descriptor for a path already watched, so kept folders stay
  // and only watches not re-added are removed.
  for (auto it = watches_.begin(); it != watches_.end();) {
    if (wanted.contains(it->first)) {
      ++it;
    } else {
      ::inotify_rm_watch(inotifyFd_.get(), it->first);
      it = watches_.erase(it);
    }
  }
}

void DeviceWatch::Run() {
  Arm();
  changed_();
  for (;;) {
    pollfd fds[2] = {{inotifyFd_.get(), POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    // What changed does not matter: whoever is told looks again. A folder that went away is
    // watched through the one above it from now on.
    alignas(inotify_event) char buffer[4096];
    // Drains the nonblocking queue until read fails, so one call to changed covers every pending
    // event.
    while (::read(inotifyFd_.get(), buffer, sizeof buffer) > 0) {
    }
    Arm();
    changed_();
  }
}
