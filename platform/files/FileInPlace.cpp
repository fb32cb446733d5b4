/*
 * Overwrites an open file from offset zero with new content, then cuts it to the new length, syncs
 * and closes it. A file size limit or too little free room, when detected, is reported before the
 * old bytes are touched.
 */
#include "platform/files/FileInPlace.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

Error Failure() { return Error::FromErrno(errno); }

}  // namespace

ErrorOr<void> WriteAllAt(int fd, std::string_view data) {
  off_t offset = 0;
  while (!data.empty()) {
    // A short write leaves the rest in data, and the loop resumes at the new offset.
    const ssize_t put = ::pwrite(fd, data.data(), data.size(), offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      return Failure();
    }
    data.remove_prefix(static_cast<std::size_t>(put));
    offset += put;
  }
  return {};
}

ErrorOr<void> WriteInPlace(FileDescriptor& file, const struct stat& was, std::string_view data) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && data.size() > limit.rlim_cur)
    return Error::FromErrno(EFBIG);
  if (!data.empty() && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0) {
    if (errno != EOPNOTSUPP && errno != ENOSYS) return Failure();
    // No reservation on this file system: at least as much room must be free as the file grows.
    const auto held = static_cast<std::uintmax_t>(was.st_blocks) * 512u;
    struct statvfs disk {};
    if (data.size() > held && ::fstatvfs(file.get(), &disk) == 0 &&
        static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize < data.size() - held)
      return Error::FromErrno(ENOSPC);
  }
  if (auto written = WriteAllAt(file.get(), data); !written) return written;
  // Truncating after the write drops the old tail: 100 bytes written over 300 leave 100.
  if (::ftruncate(file.get(), static_cast<off_t>(data.size())) != 0) return Failure();
  if (::fsync(file.get()) != 0) return Failure();
  if (!file.close()) return Failure();
  return {};
}
