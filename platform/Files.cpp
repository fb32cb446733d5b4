#include "platform/Files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace {

bool Failed(std::string* error) {
  if (error) *error = std::strerror(errno);
  return false;
}

bool Refused(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// Why a file of this kind and size is not read, or nullptr when it may be.
const char* RefusalOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(status.st_mode)) return kNotRegularReason;
  if (static_cast<std::uintmax_t>(status.st_size) > kReadLimitBytes) return kTooLargeReason;
  return nullptr;
}

// Opens `path` for reading if it is a regular file of bounded size. The kind is checked before
// the open, so that no device is ever opened (opening a serial port alone changes its lines),
// and again on the open descriptor, in case the name was swapped in between. The open does
// not wait, so a FIFO swapped in cannot block it.
bool OpenRegular(const std::string& path, FileDescriptor& file, std::size_t& size, std::string* error) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return Failed(error);
  if (const char* refusal = RefusalOf(status)) return Refused(error, refusal);
  FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!opened) return Failed(error);
  if (::fstat(opened.get(), &status) != 0) return Failed(error);
  if (const char* refusal = RefusalOf(status)) return Refused(error, refusal);
  file = std::move(opened);
  size = static_cast<std::size_t>(status.st_size);
  return true;
}

// Reads the open file piece by piece into `take` until its end, until `take` returns false, or
// until more than kReadLimitBytes have come (a file that grows while it is read).
bool ReadPieces(int fd, const std::function<bool(std::string_view)>& take, std::string* error) {
  std::array<char, 1 << 16> buffer;
  std::uintmax_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed(error);
    }
    total += static_cast<std::uintmax_t>(got);
    if (total > kReadLimitBytes) return Refused(error, kTooLargeReason);
    if (!take(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) return true;
  }
}

}  // namespace

bool ReadRegularFile(const std::string& path, const std::function<bool(std::string_view)>& take, std::string* error) {
  FileDescriptor file;
  std::size_t size = 0;
  return OpenRegular(path, file, size, error) && ReadPieces(file.get(), take, error);
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string* error) {
  FileDescriptor file;
  std::size_t size = 0;
  if (!OpenRegular(path, file, size, error)) return std::nullopt;
  // Room for the whole file at once: growing the string piece by piece costs far more than the
  // read itself on a file of tens of megabytes. The size is only a hint.
  std::string text;
  text.reserve(size);
  const bool read = ReadPieces(
      file.get(),
      [&](std::string_view piece) {
        const std::size_t nul = piece.find('\0');
        text.append(piece.substr(0, nul));
        return nul == std::string_view::npos;
      },
      error);
  if (!read) return std::nullopt;
  return text;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    Failed(error);
    return std::nullopt;
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) return content;
    if (got < 0) {
      if (errno == EINTR) continue;
      Failed(error);
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> ReadAtMost(int fd, std::size_t limit, bool& tooLarge, std::string* error) {
  tooLarge = false;
  std::string content;
  char buffer[65536];
  for (;;) {
    const std::size_t room = limit - content.size() + 1;  // one byte past the limit tells
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, room));
    if (got == 0) return content;
    if (got < 0) {
      if (errno == EINTR) continue;
      Failed(error);
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > limit) {
      tooLarge = true;
      return std::nullopt;
    }
  }
}

std::optional<std::string> CurrentDirectory(std::string* error) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) {
      Failed(error);
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string PathIn(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}
