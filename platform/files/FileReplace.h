// Replacing a file by a new one: written beside it, synced and renamed over its name.
#pragma once

#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/process/Error.h"
#include "platform/process/FileDescriptor.h"

// Where a file is written: its folder, by a descriptor or as the current one, and its name
// within it, so that the depth of the current directory does not matter.
struct FilePlace {
  FileDescriptor opened;
  int directory = AT_FDCWD;
  std::string name;
};

// The regular file under the name, open, and its status: what a replace must keep.
struct OriginalFile {
  const FileDescriptor& file;
  const struct stat& status;
};

// Whether a replace took place, or left all as it was because the new file could not keep
// what the original had (its owner, mode or attributes, or a sticky folder's protection).
enum class Replaced { Done, NotKeeping };

// A new file beside the name, filled, synced and renamed over it. With no `original` (nothing,
// a link, a FIFO or a device under the name) it is never NotKeeping. The error of the step that
// failed, its text naming the folder when the folder is the cause; no new file is left.
ErrorOr<Replaced> Replace(const FilePlace& place, std::string_view data, const OriginalFile* original);
