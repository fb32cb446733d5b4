// Temporary folders for the tests and the benchmarks: a fresh one for a run, removed with
// everything in it at the end, and a folder made the current one for a while (the program
// reads and writes its files in its current directory).
#pragma once

#include <filesystem>
#include <string>

class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes `content` to `name` inside the directory; returns the file's path.
  std::filesystem::path Write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// Makes a directory the current one for the object's life, and the one before current again.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& dir);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path previous_;
};
