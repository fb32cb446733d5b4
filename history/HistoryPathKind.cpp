/*
 * Judges a history path by stat alone, which follows symbolic links, and names its kind when it is
 * not a regular file, so that it is refused without being opened.
 */
#include "history/HistoryPathKind.h"

#include <sys/stat.h>

std::string NotAHistoryFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return {};
  const char* kind = "something else";
  if (S_ISFIFO(status.st_mode))
    kind = "a FIFO";
  else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
    kind = "a device";
  else if (S_ISDIR(status.st_mode))
    kind = "a folder";
  else if (S_ISSOCK(status.st_mode))
    kind = "a socket";
  return std::string("not a regular file (") + kind + ")";
}
