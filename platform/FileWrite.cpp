// The one way the program writes a file, text or picture alike.
//
// A new file beside the old one, filled, synced and renamed over the name, when the new file
// can be made to keep everything the old one had: its owner and group, its mode, its access
// control list and extended attributes, its single name. Otherwise the old file is written in
// place, as careful editors do, after the room for the new content has been reserved, so that a
// full disk, a quota or a file size limit leaves the old content as it was.
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace {

// The random part of a temporary name: eight lower-case hexadecimal digits.
constexpr std::size_t kTemporaryDigits = 8;

bool Failed(std::string* error) {
  if (error) *error = std::strerror(errno);
  return false;
}

bool FailedWith(int code, std::string* error) {
  errno = code;
  return Failed(error);
}

// Where a file is written: its folder, by a descriptor or as the current one, and its name
// within it, so that the depth of the current directory does not matter.
struct Place {
  FileDescriptor opened;
  int directory = AT_FDCWD;
  std::string name;
};

// "the folder PATH", the path as the system knows it now (" (deleted)" left off a removed
// one), or "the working directory" when it cannot be had.
std::string FolderName(int directory) {
  const std::string link =
      directory == AT_FDCWD ? std::string("/proc/self/cwd") : "/proc/self/fd/" + std::to_string(directory);
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) == target.size()) return "the working directory";
  target.resize(static_cast<std::size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return "the folder " + target;
}

bool FolderRemoved(int directory) {
  struct stat status {};
  return ::fstatat(directory, ".", &status, 0) == 0 && status.st_nlink == 0;
}

// A new file could not be made in the folder: the reason, naming the folder when the folder
// is the cause.
bool FolderFailed(int directory, std::string* error) {
  const int code = errno;
  if (error) {
    *error = std::strerror(code);
    if (code == ENOENT && FolderRemoved(directory))
      *error += " (" + FolderName(directory) + " was removed)";
    else if (code == EACCES || code == EPERM)
      *error += " (" + FolderName(directory) + " may not be written)";
    else if (code == EROFS)
      *error += " (" + FolderName(directory) + ")";
  }
  errno = code;
  return false;
}

bool Locate(const std::string& path, Place& place, std::string* error) {
  const std::size_t slash = path.rfind('/');
  place.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (slash != std::string::npos) {
    const std::string directoryPath = slash == 0 ? "/" : path.substr(0, slash);
    place.opened.reset(::open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.opened) return Failed(error);
    place.directory = place.opened.get();
  }
  if (place.name.empty() || place.name == "." || place.name == "..") return FailedWith(EISDIR, error);
  return true;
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

bool IsTemporaryOf(std::string_view entry, const std::string& name) {
  const std::size_t prefix = 1 + name.size() + 1;
  if (entry.size() != prefix + kTemporaryDigits || entry[0] != '.' || entry.substr(1, name.size()) != name ||
      entry[prefix - 1] != '.')
    return false;
  for (const char c : entry.substr(prefix))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Removes the temporary files of `name` that no writer holds: those a writer left when it was
// killed. A writer holds its temporary file locked from the moment it has made it, so a file
// whose lock can be had is no one's. Best effort: what cannot be removed stays.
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
    struct stat held {}, named {};
    if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a writer is at work
    if (::fstatat(directory, temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(directory, temporary.c_str(), 0);
  }
  ::closedir(entries);
}

// A new file beside `name`, locked for as long as it is open, under a name of its own in
// `temporary`; an empty descriptor (and errno) when it cannot be made.
FileDescriptor CreateTemporary(int directory, const std::string& name, std::string& temporary) {
  for (int attempt = 0;; ++attempt) {
    temporary = TemporaryName(name);
    FileDescriptor file(::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file) {
      if (errno != EEXIST || attempt == 16) return file;
      continue;
    }
    // Another writer's clean-up may have taken the file between its making and this lock; it
    // is then removed, or about to be, and another name is taken.
    struct stat status {};
    if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(file.get(), &status) == 0 && status.st_nlink > 0)
      return file;
    if (attempt == 16) {
      errno = EAGAIN;
      return FileDescriptor();
    }
  }
}

bool WriteAllAt(int fd, std::string_view data, std::string* error) {
  off_t offset = 0;
  while (!data.empty()) {
    const ssize_t put = ::pwrite(fd, data.data(), data.size(), offset);
    if (put < 0) {
      if (errno == EINTR) continue;
      return Failed(error);
    }
    data.remove_prefix(static_cast<std::size_t>(put));
    offset += put;
  }
  return true;
}

// The names of a file's extended attributes (the access control list among them), or nullopt
// when they cannot be listed.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue;  // grown in between
    if (got < 0) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      const std::size_t end = list.find('\0', at);
      names.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
  return std::nullopt;
}

std::optional<std::string> Attribute(int fd, const std::string& name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
  return std::nullopt;
}

// Gives `copy` the extended attributes of `original`, and no others (a default access control
// list of the folder has given the new file one of its own). False when any cannot be had.
bool CopyAttributes(int original, int copy) {
  const auto names = AttributeNames(original);
  const auto present = AttributeNames(copy);
  if (!names || !present) return false;
  for (const std::string& name : *names) {
    const auto value = Attribute(original, name);
    if (!value) return false;
    if (Attribute(copy, name) == value) continue;
    if (::fsetxattr(copy, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  for (const std::string& name : *present) {
    if (std::find(names->begin(), names->end(), name) != names->end()) continue;
    if (::fremovexattr(copy, name.c_str()) != 0) return false;
  }
  return true;
}

// Makes the new file keep what the old one had: owner, group, attributes and mode. False when
// this process may not give it all of them (only root may give a file away).
bool KeepWhatItHad(int copy, int original, const struct stat& was) {
  struct stat now {};
  if (::fstat(copy, &now) != 0) return false;
  if (now.st_uid != was.st_uid || now.st_gid != was.st_gid) {
    const uid_t owner = now.st_uid != was.st_uid ? was.st_uid : static_cast<uid_t>(-1);
    const gid_t group = now.st_gid != was.st_gid ? was.st_gid : static_cast<gid_t>(-1);
    if (::fchown(copy, owner, group) != 0) return false;
  }
  if (!CopyAttributes(original, copy)) return false;
  if (::fchmod(copy, was.st_mode & 07777) != 0) return false;
  // A set-group-ID bit may be dropped without a word.
  return ::fstat(copy, &now) == 0 && (now.st_mode & 07777) == (was.st_mode & 07777) && now.st_uid == was.st_uid &&
         now.st_gid == was.st_gid;
}

// The outcome of an attempt to replace the file by renaming a new one over it.
enum class Replaced { Done, Failed, NotKeeping };

// A new file beside the name, filled, synced and renamed over it. With an `original` regular
// file under the name, NotKeeping (and nothing changed) when the new file could not keep all
// it had.
Replaced Replace(const Place& place, std::string_view data, const FileDescriptor* original, const struct stat* was,
                 std::string* error) {
  std::string temporary;
  FileDescriptor file = CreateTemporary(place.directory, place.name, temporary);
  if (!file) {
    if (original && (errno == EACCES || errno == EPERM)) return Replaced::NotKeeping;
    FolderFailed(place.directory, error);
    return Replaced::Failed;
  }
  const auto discard = [&](Replaced outcome) {
    ::unlinkat(place.directory, temporary.c_str(), 0);
    return outcome;
  };
  if (original && !KeepWhatItHad(file.get(), original->get(), *was)) return discard(Replaced::NotKeeping);
  if (!WriteAllAt(file.get(), data, error)) return discard(Replaced::Failed);
  if (::fsync(file.get()) != 0) {
    Failed(error);
    return discard(Replaced::Failed);
  }
  if (::renameat(place.directory, temporary.c_str(), place.directory, place.name.c_str()) != 0) {
    // A sticky folder keeps another's file from being replaced, though it may be written.
    if (original && (errno == EPERM || errno == EACCES)) return discard(Replaced::NotKeeping);
    const int code = errno;
    discard(Replaced::Failed);
    errno = code;
    FolderFailed(place.directory, error);
    return Replaced::Failed;
  }
  if (!file.close()) {
    Failed(error);
    return Replaced::Failed;
  }
  return Replaced::Done;
}

// Writes `data` over the open file in place, with its room reserved first: the old content
// stays as it was unless every byte of the new one has a place on the disk.
bool WriteInPlace(FileDescriptor& file, const struct stat& was, std::string_view data, std::string* error) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && data.size() > limit.rlim_cur)
    return FailedWith(EFBIG, error);
  if (!data.empty() && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0) {
    if (errno != EOPNOTSUPP && errno != ENOSYS) return Failed(error);
    // No reservation on this file system: at least as much room must be free as the file grows.
    const auto held = static_cast<std::uintmax_t>(was.st_blocks) * 512u;
    struct statvfs disk {};
    if (data.size() > held && ::fstatvfs(file.get(), &disk) == 0 &&
        static_cast<std::uintmax_t>(disk.f_bavail) * disk.f_frsize < data.size() - held)
      return FailedWith(ENOSPC, error);
  }
  if (!WriteAllAt(file.get(), data, error)) return false;
  if (::ftruncate(file.get(), static_cast<off_t>(data.size())) != 0) return Failed(error);
  if (::fsync(file.get()) != 0) return Failed(error);
  if (!file.close()) return Failed(error);
  return true;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view data, std::string* error) {
  Place place;
  if (!Locate(path, place, error)) return false;
  RemoveStaleTemporaries(place.directory, place.name);

  struct stat was {};
  if (::fstatat(place.directory, place.name.c_str(), &was, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(was.st_mode)) {
    if (S_ISDIR(was.st_mode)) return FailedWith(EISDIR, error);
    // Nothing, or a link, a FIFO, a socket or a device under the name: a new file takes its
    // place, and nothing is followed or opened.
    return Replace(place, data, nullptr, nullptr, error) == Replaced::Done;
  }
  // A regular file: it must be one this process may write (the open says so), and the one
  // looked at (a link swapped in meanwhile is not followed).
  FileDescriptor original(
      ::openat(place.directory, place.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!original) {
    if (errno != ELOOP) return Failed(error);
    return Replace(place, data, nullptr, nullptr, error) == Replaced::Done;
  }
  if (::fstat(original.get(), &was) != 0) return Failed(error);
  if (!S_ISREG(was.st_mode)) return FailedWith(EINVAL, error);
  // A second name of the file would keep the old content after a rename: write in place.
  if (was.st_nlink == 1) {
    const Replaced replaced = Replace(place, data, &original, &was, error);
    if (replaced != Replaced::NotKeeping) return replaced == Replaced::Done;
  }
  return WriteInPlace(original, was, data, error);
}
