/*
 * Measures the soak process's own resources: live heap from the sanitizer runtime or the counting
 * allocator, resident memory from /proc/self/statm, descriptors and threads by counting /proc/self
 * entries, and CPU time from the process clock. LockHolders matches /proc/locks lines against a
 * file's device and inode to name the processes holding locks on it.
 */
#include "soak/ProcessMeasures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELNOR_SOAK_SANITIZED 1
// From the sanitizer runtime; g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
std::size_t CountedHeapBytes();  // soak/CountingAllocator.cpp
#endif

namespace {

std::size_t Entries(const char* dir) {
  std::size_t count = 0;
  // The iterator's own directory descriptor is open while counting, so /proc/self/fd always counts
  // one more than the process holds otherwise.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

}  // namespace

std::size_t HeapInUse() {
#ifdef VELNOR_SOAK_SANITIZED
  return __sanitizer_get_current_allocated_bytes();
#else
  return CountedHeapBytes();
#endif
}

bool UnderSanitizer() {
#ifdef VELNOR_SOAK_SANITIZED
  return true;
#else
  return false;
#endif
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  // The second statm field is resident pages. If the read fails, both stay 0 and 0 is returned.
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t OpenDescriptors() { return Entries("/proc/self/fd"); }

std::size_t Threads() { return Entries("/proc/self/task"); }

std::chrono::nanoseconds ProcessCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::string LockHolders(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "none (" + path + " is not there)";
  // A line reads "1: FLOCK  ADVISORY  WRITE 1234 00:19:8 0 EOF": the holder, then the file
  // system's device (major:minor, hexadecimal) and the inode.
  char file[64];
  // Builds the key in /proc/locks' form. %02x only pads; majors or minors above 0xff print more
  // digits.
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(status.st_dev), minor(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  std::ifstream locks("/proc/locks");
  std::string line, holders;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, where;
    if (!(fields >> number >> kind)) continue;
    // A waiter's line has "->" before the kind, so reading once more keeps the later fields
    // aligned.
    if (kind == "->") fields >> kind;  // a waiter
    if (!(fields >> mode >> access >> pid >> where) || where != file) continue;
    std::ifstream cmdline("/proc/" + pid + "/cmdline");
    std::string command((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    // Arguments in cmdline end with NULs, so the last one leaves a trailing space.
    std::replace(command.begin(), command.end(), '\0', ' ');
    holders += (holders.empty() ? "" : ", ") + std::string("pid ") + pid + " " + kind + " (" + command + ")";
  }
  return holders.empty() ? "none" : holders;
}
