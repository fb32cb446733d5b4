#include "platform/process/ProcessSetup.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform/process/FileDescriptor.h"

namespace {

bool KeepOpen(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return true;
  FileDescriptor placeholder(::open("/dev/null", O_RDWR));
  if (!placeholder) return false;
  // The lowest free descriptor is this one, as those below it are open; checked all the same.
  if (placeholder.get() == fd) {
    placeholder.release();  // it is the one kept open
    return true;
  }
  return ::dup2(placeholder.get(), fd) == fd;
}

}  // namespace

bool PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd)
    if (!KeepOpen(fd)) return false;
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return true;
}
