// Writing a file's new content over its old bytes, for the files a rename cannot replace while
// keeping all they had.
#pragma once

#include <string_view>

#include <sys/stat.h>

#include "platform/process/Error.h"
#include "platform/process/FileDescriptor.h"

// Writes all of `data` to the open file `fd` from its start.
ErrorOr<void> WriteAllAt(int fd, std::string_view data);

// Writes `data` over the open file (whose status is `was`) in place, with its room reserved
// first: the old content stays as it was unless every byte of the new one has a place on the
// disk (ENOSPC, or EFBIG beyond this process's file size limit). Closes the file.
ErrorOr<void> WriteInPlace(FileDescriptor& file, const struct stat& was, std::string_view data);
