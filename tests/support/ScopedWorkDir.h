// A fresh temporary directory made the current one for the object's life, and removed with
// everything in it afterwards: the program reads and writes its files in its current directory.
#pragma once

#include <filesystem>

#include "support/WorkDir.h"

class ScopedWorkDir {
 public:
  const std::filesystem::path& Path() const { return dir_.Path(); }

 private:
  WorkDir dir_;
  ScopedCurrentDir current_{dir_.Path()};  // after the folder is made, before it is removed
};
