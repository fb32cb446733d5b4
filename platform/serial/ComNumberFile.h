// The file that keeps the table of COM names for every velnor of the account.
//
// Read, it is taken as it is (see ComNumberTable::Parse). Changed, it is read again and
// written back while the folder that holds it is locked (flock, an advisory lock every velnor
// takes): two programs that give names at the same moment both keep what they gave. A file
// that is there but cannot be read (no right to read it, a folder under its name) is never
// written: writing would drop the names it holds.
#pragma once

#include <functional>
#include <string>

#include "platform/serial/ComNumberTable.h"

class ComNumberFile {
 public:
  explicit ComNumberFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  struct Read {
    ComNumberTable table;  // empty when there is no file
    std::string problem;   // why the file, which is there, cannot be read; empty when it was read
  };
  Read Load() const;

  struct Updated {
    ComNumberTable table;  // the file's table with `change` made, written or not
    std::string problem;   // why it could not be read or written; empty when it holds the table
  };
  // Locks the folder (making it when missing), reads the file, lets `change` work on its table,
  // and writes the table back when it changed. The lock is waited for a bounded time.
  Updated Update(const std::function<void(ComNumberTable&)>& change) const;

 private:
  std::string path_;
};
