#include "platform/ProcessSetup.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool KeepOpen(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return true;
  const int placeholder = ::open("/dev/null", O_RDWR);
  if (placeholder < 0) return false;
  // The lowest free descriptor is this one, as those below it are open; checked all the same.
  if (placeholder != fd) {
    const bool moved = ::dup2(placeholder, fd) == fd;
    ::close(placeholder);
    return moved;
  }
  return true;
}

}  // namespace

bool PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd)
    if (!KeepOpen(fd)) return false;
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return true;
}
