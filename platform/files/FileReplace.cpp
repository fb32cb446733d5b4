#include "platform/files/FileReplace.h"

#include <cerrno>
#include <climits>

#include <unistd.h>

#include "platform/files/FileInPlace.h"
#include "platform/files/KeptMetadata.h"
#include "platform/files/TemporaryFiles.h"

namespace {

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

bool MayNotWrite(int code) { return code == EACCES || code == EPERM; }

// A new file could not be made or named in the folder: the error, naming the folder when the
// folder is the cause.
Error InFolder(int directory, Error error) {
  if (error.code == ENOENT && FolderRemoved(directory))
    error.text += " (" + FolderName(directory) + " was removed)";
  else if (MayNotWrite(error.code))
    error.text += " (" + FolderName(directory) + " may not be written)";
  else if (error.code == EROFS)
    error.text += " (" + FolderName(directory) + ")";
  return error;
}

}  // namespace

ErrorOr<Replaced> Replace(const FilePlace& place, std::string_view data, const OriginalFile* original) {
  auto created = CreateTemporary(place.directory, place.name);
  if (!created) {
    if (original && MayNotWrite(created.error().code)) return Replaced::NotKeeping;
    return InFolder(place.directory, created.error());
  }
  TemporaryFile& temporary = *created;
  const auto discard = [&] { ::unlinkat(place.directory, temporary.name.c_str(), 0); };
  if (original && !KeepWhatItHad(temporary.file.get(), original->file.get(), original->status)) {
    discard();
    return Replaced::NotKeeping;
  }
  if (auto written = WriteAllAt(temporary.file.get(), data); !written) {
    discard();
    return written.error();
  }
  if (::fsync(temporary.file.get()) != 0) {
    const Error failure = Error::FromErrno(errno);
    discard();
    return failure;
  }
  if (::renameat(place.directory, temporary.name.c_str(), place.directory, place.name.c_str()) != 0) {
    const Error failure = Error::FromErrno(errno);
    discard();
    // A sticky folder keeps another's file from being replaced, though it may be written.
    if (original && MayNotWrite(failure.code)) return Replaced::NotKeeping;
    return InFolder(place.directory, failure);
  }
  if (!temporary.file.close()) return Error::FromErrno(errno);
  return Replaced::Done;
}
