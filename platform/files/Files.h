// Whole-file reads and writes, by a name relative to the current directory (or a path), made
// safe against whatever lies under the name: a read takes only a regular file of bounded size,
// and a write replaces the file whole or leaves it as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/process/Error.h"

// The largest file the program reads. What it writes itself is far smaller (a sweep file or a
// report of 30 full blocks is about 50 KB), so this leaves room for thousands of those put
// together, and is still little enough to hold in memory at once.
constexpr std::uintmax_t kReadLimitBytes = 64u << 20;

// The reason given for a file that is not a regular file (a FIFO, a device, a socket); its
// code is EINVAL.
constexpr const char* kNotRegularReason = "Not a regular file";
// The reason given for a file larger than kReadLimitBytes; its code is EFBIG.
constexpr const char* kTooLargeReason = "File too large (more than 64 MiB)";

// Reads the regular file at `path` piece by piece, handing each piece to `take` in order, until
// the end or until `take` returns false. It is opened without waiting (a FIFO never blocks) and
// refused when it is not a regular file or is larger than kReadLimitBytes. The error when it
// cannot be opened, read or is refused.
ErrorOr<void> ReadRegularFile(const std::string& path, const std::function<bool(std::string_view)>& take);

// The text of the regular file at `path`: its content up to its first NUL byte, where reading
// stops. The error as for ReadRegularFile.
ErrorOr<std::string> ReadTextFile(const std::string& path);

// The whole content of anything that can be read to its end, a pipe included; for input the
// user hands the program on its command line. The error when it cannot be opened or read.
ErrorOr<std::string> ReadWholeFile(const std::string& path);

// What the open descriptor `fd` gives until its end, a pipe or a device included, but no more
// than `limit` bytes. The error when it cannot be read, EFBIG when more than `limit` bytes
// come, which is found out after reading at most one byte past the limit, so an endless source
// (/dev/zero) ends at once.
ErrorOr<std::string> ReadAtMost(int fd, std::size_t limit);

// Writes `data` as the whole file at `path`, or leaves the file as it was; the one way the
// program writes a file. A new file in the same directory, synced and then renamed over the
// name, where that keeps all the old file had: owner and group, mode, access control list and
// extended attributes, its single name. Otherwise (another user's file, a folder this process
// may not write, a second hard link) the file is written in place, after room for all of
// `data` has been reserved, so that a full disk or a size limit leaves the old content. A link,
// FIFO or device under the name is replaced, never followed or opened; a regular file that may
// not be written is left alone. Temporary files of the name that an earlier writer left behind
// (`.NAME.XXXXXXXX`, after a kill) are removed. The error of the step that failed (its text
// naming the folder when the folder is the cause); nothing is then left behind.
ErrorOr<void> WriteWholeFile(const std::string& path, std::string_view data);

// The current directory, or the error when it cannot be had.
ErrorOr<std::string> CurrentDirectory();

// `name` in `directory`.
std::string PathIn(const std::string& directory, const std::string& name);
