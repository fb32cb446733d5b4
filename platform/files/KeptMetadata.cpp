#include "platform/files/KeptMetadata.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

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

}  // namespace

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
