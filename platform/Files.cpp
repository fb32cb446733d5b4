#include "platform/Files.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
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

// A name for a new file beside `name`: hidden, and random, so that no other process can have
// prepared it.
std::string TemporaryName(const std::string& name) {
  unsigned random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
    random = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
             static_cast<unsigned>(::getpid());
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x", random);
  return "." + name + suffix;
}

bool WriteAll(int fd, std::string_view data, std::string* error) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return Failed(error);
    }
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// A new file beside `name`, under a name of its own in `temporary`; -1 (and errno) when it
// cannot be created.
int CreateTemporary(int directory, const std::string& name, std::string& temporary) {
  for (int attempt = 0;; ++attempt) {
    temporary = TemporaryName(name);
    const int fd = ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST || attempt == 16) return fd;
  }
}

// `data` into the new file, which is then synced and closed.
bool FillAndClose(FileDescriptor& file, std::string_view data, std::optional<mode_t> mode, std::string* error) {
  if (!WriteAll(file.get(), data, error)) return false;
  if (mode && ::fchmod(file.get(), *mode) != 0) return Failed(error);
  if (::fsync(file.get()) != 0) return Failed(error);
  if (!file.close()) return Failed(error);
  return true;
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

bool WriteWholeFile(const std::string& path, std::string_view data, std::string* error) {
  // The directory by a descriptor, or the current one; the name alone within it, so that the
  // depth of the current directory does not matter.
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  FileDescriptor opened;
  int directory = AT_FDCWD;
  if (slash != std::string::npos) {
    const std::string directoryPath = slash == 0 ? "/" : path.substr(0, slash);
    opened.reset(::open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!opened) return Failed(error);
    directory = opened.get();
  }
  if (name.empty() || name == "." || name == "..") {
    errno = EISDIR;
    return Failed(error);
  }

  // A regular file under the name keeps its permissions, and one that may not be written is
  // left as it is, as when it was written in place. Anything else there is simply replaced.
  std::optional<mode_t> mode;
  struct stat previous {};
  if (::fstatat(directory, name.c_str(), &previous, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(previous.st_mode)) {
    if (::faccessat(directory, name.c_str(), W_OK, AT_EACCESS) != 0) return Failed(error);
    mode = previous.st_mode & 0777;
  }

  std::string temporary;
  FileDescriptor file(CreateTemporary(directory, name, temporary));
  if (!file) return Failed(error);
  bool replaced = FillAndClose(file, data, mode, error);
  if (replaced && ::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) replaced = Failed(error);
  if (!replaced) ::unlinkat(directory, temporary.c_str(), 0);
  return replaced;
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
