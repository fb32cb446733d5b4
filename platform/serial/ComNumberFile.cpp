#include "platform/serial/ComNumberFile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/files/Files.h"
#include "platform/process/FileDescriptor.h"

namespace fs = std::filesystem;

namespace {

// A table of eight lines is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kTableLimitBytes = 1u << 20;

// Another velnor holds the lock for the few milliseconds of one read and write; one that holds
// it longer has hung, and this program goes on without the file rather than hang with it.
constexpr auto kLockPatience = std::chrono::seconds(3);
constexpr auto kLockRetry = std::chrono::milliseconds(5);

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

// The lock on the folder: held while the descriptor is open.
FileDescriptor LockFolder(const std::string& folder, std::string* problem) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) {
    *problem = "cannot lock " + folder + ": " + std::strerror(errno);
    return {};
  }
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      *problem = "cannot lock " + folder + ": " + std::strerror(errno);
      return {};
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      *problem = "cannot lock " + folder + ": another program holds it";
      return {};
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  return fd;
}

}  // namespace

ComNumberFile::Read ComNumberFile::Load() const {
  Read read;
  std::string text;
  bool tooLarge = false;
  const auto loaded = ReadRegularFile(path_, [&](std::string_view piece) {
    text.append(piece);
    tooLarge = text.size() > kTableLimitBytes;
    return !tooLarge;
  });
  if (!loaded && loaded.error().code == ENOENT) return read;  // none yet
  if (!loaded || tooLarge) {
    read.problem = "cannot read " + path_ + ": " + (tooLarge ? std::string("more than 1 MiB") : loaded.error().text);
    return read;
  }
  read.table = ComNumberTable::Parse(text);
  return read;
}

ComNumberFile::Updated ComNumberFile::Update(const std::function<void(ComNumberTable&)>& change) const {
  Updated updated;
  const std::string folder = FolderOf(path_);
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const FileDescriptor lock = LockFolder(folder, &updated.problem);
  Read read = Load();
  updated.table = read.table;
  change(updated.table);
  if (!updated.problem.empty()) return updated;
  if (!read.problem.empty()) {
    updated.problem = read.problem;
    return updated;
  }
  if (updated.table == read.table) return updated;
  if (const auto written = WriteWholeFile(path_, updated.table.Format()); !written)
    updated.problem = "cannot write " + path_ + ": " + written.error().text;
  return updated;
}
