#include "platform/files/Files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/process/FileDescriptor.h"

namespace {

Error Failure() { return Error::FromErrno(errno); }

// Why a file of this kind and size is not read, or nullopt when it may be.
std::optional<Error> RefusalOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return Error::FromErrno(EISDIR);
  if (!S_ISREG(status.st_mode)) return Error{EINVAL, kNotRegularReason};
  if (static_cast<std::uintmax_t>(status.st_size) > kReadLimitBytes) return Error{EFBIG, kTooLargeReason};
  return std::nullopt;
}

// A regular file open for reading, and the size it had when it was opened.
struct OpenedFile {
  FileDescriptor file;
  std::size_t size = 0;
};

// Opens `path` for reading if it is a regular file of bounded size. The kind is checked before
// the open, so that no device is ever opened (opening a serial port alone changes its lines),
// and again on the open descriptor, in case the name was swapped in between. The open does
// not wait, so a FIFO swapped in cannot block it.
ErrorOr<OpenedFile> OpenRegular(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return Failure();
  if (auto refusal = RefusalOf(status)) return *refusal;
  FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!opened) return Failure();
  if (::fstat(opened.get(), &status) != 0) return Failure();
  if (auto refusal = RefusalOf(status)) return *refusal;
  return OpenedFile{std::move(opened), static_cast<std::size_t>(status.st_size)};
}

// Reads the open file piece by piece into `take` until its end, until `take` returns false, or
// until more than kReadLimitBytes have come (a file that grows while it is read).
ErrorOr<void> ReadPieces(int fd, const std::function<bool(std::string_view)>& take) {
  std::array<char, 1 << 16> buffer;
  std::uintmax_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure();
    }
    total += static_cast<std::uintmax_t>(got);
    if (total > kReadLimitBytes) return Error{EFBIG, kTooLargeReason};
    if (!take(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return {};
  }
}

}  // namespace

ErrorOr<void> ReadRegularFile(const std::string& path, const std::function<bool(std::string_view)>& take) {
  auto opened = OpenRegular(path);
  if (!opened) return opened.error();
  return ReadPieces(opened->file.get(), take);
}

ErrorOr<std::string> ReadTextFile(const std::string& path) {
  auto opened = OpenRegular(path);
  if (!opened) return opened.error();
  // Room for the whole file at once: growing the string piece by piece costs far more than the
  // read itself on a file of tens of megabytes. The size is only a hint.
  std::string text;
  text.reserve(opened->size);
  const auto read = ReadPieces(opened->file.get(), [&](std::string_view piece) {
    const std::size_t nul = piece.find('\0');
    text.append(piece.substr(0, nul));
    return nul == std::string_view::npos;
  });
  if (!read) return read.error();
  return text;
}

ErrorOr<std::string> ReadWholeFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return Failure();
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) return content;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure();
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

ErrorOr<std::string> ReadAtMost(int fd, std::size_t limit) {
  std::string content;
  char buffer[65536];
  for (;;) {
    const std::size_t room = limit - content.size() + 1;  // one byte past the limit tells
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, room));
    if (got == 0) return content;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failure();
    }
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > limit) return Error::FromErrno(EFBIG);
  }
}

ErrorOr<std::string> CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) return Failure();
    buffer.resize(buffer.size() * 2);
  }
}

std::string PathIn(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}
