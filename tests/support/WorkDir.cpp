/*
 * Makes a unique temporary directory and removes it with its contents at the end; ScopedCurrentDir
 * swaps the current directory and restores the previous one on destruction.
 */
#include "support/WorkDir.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

WorkDir::WorkDir() {
  std::string pattern = (fs::temp_directory_path() / "velnor-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the new directory's name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

WorkDir::~WorkDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ignored);
}

// Overwrites any file of that name; binary mode writes `content` byte for byte.
fs::path WorkDir::Write(const std::string& name, const std::string& content) const {
  const fs::path file = path_ / name;
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

// The previous directory is taken in the initializer, before the change.
ScopedCurrentDir::ScopedCurrentDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }

ScopedCurrentDir::~ScopedCurrentDir() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}
