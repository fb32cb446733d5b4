#include "history/command/HistoryOutput.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/Files.h"

namespace {

// An unnamed file for the text on its way to `path`: in its folder, whose disk it will take room
// on anyway, or in memory where that folder takes none (a folder this process may not write,
// a file system without unnamed files). Gone with its descriptor.
FileDescriptor Spool(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  FileDescriptor spool(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!spool) spool.reset(::memfd_create("velnor-history-output", MFD_CLOEXEC));
  return spool;
}

}  // namespace

HistoryOutput::HistoryOutput(const std::string& path) : path_(path) {
  if (path_ == "-") {
    fd_ = STDOUT_FILENO;
    return;
  }
  struct stat status {};
  if (::stat(path_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    // A reader's end (a FIFO, a terminal, /dev/null): written through, as standard output is.
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
      Fail("not a regular file, a FIFO or a character device");
      return;
    }
    owned_.reset(::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    fd_ = owned_.get();
    if (fd_ < 0) Fail(std::strerror(errno));
    return;
  }
  owned_ = Spool(path_);
  fd_ = owned_.get();
  spooled_ = true;
  if (fd_ < 0) Fail(std::strerror(errno));
}

void HistoryOutput::Write(std::string_view text) {
  buffer_.append(text);
  MaybeDrain();
}

void HistoryOutput::MaybeDrain() {
  if (buffer_.size() >= kPiece) Drain();
}

bool HistoryOutput::Finish() {
  Drain();
  if (failed_) return false;
  if (spooled_) return PutSpoolInPlace();
  if (owned_ && !owned_.close()) Fail(std::strerror(errno));
  return !failed_;
}

bool HistoryOutput::PutSpoolInPlace() {
  struct stat status {};
  if (::fstat(fd_, &status) != 0) {
    Fail(std::strerror(errno));
    return false;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* mapped = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) {
    Fail(std::strerror(errno));
    return false;
  }
  const auto written = WriteWholeFile(path_, std::string_view(static_cast<const char*>(mapped), size));
  if (mapped) ::munmap(mapped, size);
  if (!written) Fail(written.error().text);
  return !failed_;
}

void HistoryOutput::Fail(std::string why) {
  if (failed_) return;
  failed_ = true;
  why_ = std::move(why);
}

void HistoryOutput::Drain() {
  std::size_t done = 0;
  while (!failed_ && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      Fail(std::strerror(errno));
    else if (n == 0)
      Fail(std::strerror(EIO));
    else
      done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}
