// The one way the program writes a file, text or picture alike.
//
// A new file beside the old one, filled, synced and renamed over the name, when the new file
// can be made to keep everything the old one had: its owner and group, its mode, its access
// control list and extended attributes, its single name. Otherwise the old file is written in
// place, as careful editors do, after the room for the new content has been reserved, so that a
// full disk, a quota or a file size limit leaves the old content as it was.
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files/FileInPlace.h"
#include "platform/files/FileReplace.h"
#include "platform/files/Files.h"
#include "platform/files/TemporaryFiles.h"

namespace {

Error Failure() { return Error::FromErrno(errno); }

// The folder and the name within it of `path`.
ErrorOr<FilePlace> Locate(const std::string& path) {
  FilePlace place;
  const std::size_t slash = path.rfind('/');
  place.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (slash != std::string::npos) {
    const std::string directoryPath = slash == 0 ? "/" : path.substr(0, slash);
    place.opened.reset(::open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place.opened) return Failure();
    place.directory = place.opened.get();
  }
  if (place.name.empty() || place.name == "." || place.name == "..") return Error::FromErrno(EISDIR);
  return place;
}

ErrorOr<void> Done(const ErrorOr<Replaced>& replaced) {
  if (!replaced) return replaced.error();
  return {};
}

}  // namespace

ErrorOr<void> WriteWholeFile(const std::string& path, std::string_view data) {
  auto located = Locate(path);
  if (!located) return located.error();
  const FilePlace& place = *located;
  RemoveStaleTemporaries(place.directory, place.name);

  struct stat was {};
  if (::fstatat(place.directory, place.name.c_str(), &was, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(was.st_mode)) {
    if (S_ISDIR(was.st_mode)) return Error::FromErrno(EISDIR);
    // Nothing, or a link, a FIFO, a socket or a device under the name: a new file takes its
    // place, and nothing is followed or opened.
    return Done(Replace(place, data, nullptr));
  }
  // A regular file: it must be one this process may write (the open says so), and the one
  // looked at (a link swapped in meanwhile is not followed).
  FileDescriptor file(
      ::openat(place.directory, place.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) {
    if (errno != ELOOP) return Failure();
    return Done(Replace(place, data, nullptr));
  }
  if (::fstat(file.get(), &was) != 0) return Failure();
  if (!S_ISREG(was.st_mode)) return Error::FromErrno(EINVAL);
  // A second name of the file would keep the old content after a rename: write in place.
  if (was.st_nlink == 1) {
    const OriginalFile original{file, was};
    const auto replaced = Replace(place, data, &original);
    if (!replaced || *replaced == Replaced::Done) return Done(replaced);
  }
  return WriteInPlace(file, was, data);
}
