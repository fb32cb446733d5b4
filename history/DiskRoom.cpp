/*
 * Weighs the free bytes an unprivileged writer may use against the fixed room plus the log's
 * present size, and words any shortfall in KiB.
 */
#include "history/DiskRoom.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

std::optional<std::string> DiskNearlyFull(const std::string& path) {
  struct statvfs disk {};
  if (::statvfs(path.c_str(), &disk) != 0) return std::nullopt;
  const std::uint64_t free = std::uint64_t{disk.f_bavail} * disk.f_frsize;
  struct stat log {};
  const std::uint64_t logBytes =
      ::stat((path + "-wal").c_str(), &log) == 0 ? static_cast<std::uint64_t>(log.st_size) : 0;
  // With a 3 MiB log, 3584 KiB must stay free; a missing log counts as 0.
  const std::uint64_t kept = kRoomForWorkingFiles + logBytes;
  if (free >= kept) return std::nullopt;
  return "its disk is nearly full (" + std::to_string(free >> 10) + " KiB free, " + std::to_string(kept >> 10) +
         " KiB kept for the working files)";
}
