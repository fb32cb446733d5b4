#include "platform/files/TemporaryFiles.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The random part of a temporary name: eight lower-case hexadecimal digits.
constexpr std::size_t kTemporaryDigits = 8;
// How many names are tried before the create gives up.
constexpr int kLastAttempt = 16;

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

}  // namespace

bool IsTemporaryOf(std::string_view entry, const std::string& name) {
  const std::size_t prefix = 1 + name.size() + 1;
  if (entry.size() != prefix + kTemporaryDigits || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[prefix - 1] != '.')
    return false;
  for (const char c : entry.substr(prefix))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A writer holds its temporary file locked from the moment it has made it, so a file whose
// lock can be had is no one's.
void RemoveStaleTemporaries(int directory, const std::string& name) {
  const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (!entries) {
    ::close(listing);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(entries))
    if (IsTemporaryOf(entry->d_name, name)) stale.emplace_back(entry->d_name);
  for (const std::string& temporary : stale) {
    constexpr int kNothingFollowed = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    FileDescriptor file(::openat(directory, temporary.c_str(), O_RDONLY | kNothingFollowed));
    if (!file) file.reset(::openat(directory, temporary.c_str(), O_WRONLY | kNothingFollowed));
    struct stat held {
    }, named{};
    if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer is at work
    if (::fstatat(directory, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(directory, temporary.c_str(), 0);
  }
  ::closedir(entries);
}

ErrorOr<TemporaryFile> CreateTemporary(int directory, const std::string& name) {
  for (int attempt = 0;; ++attempt) {
    TemporaryFile temporary{FileDescriptor(), TemporaryName(name)};
    temporary.file.reset(::openat(directory, temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!temporary.file) {
      if (errno != EEXIST || attempt == kLastAttempt) return Error::FromErrno(errno);
      continue;
    }
    // Another writer's clean-up may have taken the file between its making and this lock; it
    // is then removed, or about to be, and another name is taken.
    struct stat status {};
    if (::flock(temporary.file.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(temporary.file.get(), &status) == 0 &&
        status.st_nlink > 0)
      return temporary;
    if (attempt == kLastAttempt) return Error::FromErrno(EAGAIN);
  }
}
