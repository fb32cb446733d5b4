/*
 * Collects text in a buffer and writes it out each time the buffer reaches 64 KiB (kPiece) and
 * again at Finish. A first write failure sticks, and the text still buffered is dropped. For any
 * path but "-", the text goes to a temporary file beside the path. Finish syncs that file, closes
 * it and renames it over the path. The destructor removes the temporary file whenever that rename
 * never succeeded.
 */
#include "hosts/HistoryOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

HistoryOutput::HistoryOutput(const std::string& path) : path_(path) {
  if (path_ == "-") {
    fd_ = STDOUT_FILENO;
    return;
  }
  // mkostemp replaces the six X's in place, so temporary_ then holds the created file's real name
  // for unlink and rename.
  temporary_ = path_ + ".partial-XXXXXX";
  owned_ = FileDescriptor(::mkostemp(temporary_.data(), O_CLOEXEC));
  fd_ = owned_.get();
  if (fd_ < 0) failed_ = true;
}

HistoryOutput::~HistoryOutput() {
  if (!temporary_.empty() && !finished_) ::unlink(temporary_.c_str());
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
  if (temporary_.empty()) return true;
  if (::fsync(fd_) != 0 || ::close(owned_.release()) != 0) return false;
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) return false;
  finished_ = true;
  return true;
}

void HistoryOutput::Drain() {
  std::size_t done = 0;
  while (!failed_ && done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      failed_ = true;
    else
      done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}
