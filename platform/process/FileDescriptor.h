// A POSIX file descriptor that this program opened and must close: closed when its owner goes,
// handed on by moving. -1 stands for none.
#pragma once

#include <utility>

#include <unistd.h>

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes the descriptor now and says whether that worked (errno says why not): for a file
  // just written, a failed close can mean that data never reached it. Closes once, never
  // again on EINTR, as the descriptor is gone on Linux whatever close returns.
  bool close() { return ::close(release()) == 0; }

 private:
  int fd_ = -1;
};
