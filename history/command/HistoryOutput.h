// Where `velnor history` writes. Standard output for "-"; a FIFO or a character device named
// as FILE is written through, as standard output is, never replaced; anything else becomes
// FILE through the program's one write path once the output is whole, as the working files do:
// a new file gets the permissions the umask leaves, an existing one keeps its mode, owner and
// hard links, and a failed run leaves it as it was. Until then the text waits in an unnamed
// file in FILE's folder (in memory where that folder takes none), never all in this process's
// memory. Written through a buffer of its own, in large pieces.
#pragma once

#include <string>
#include <string_view>

#include "platform/process/FileDescriptor.h"

class HistoryOutput {
 public:
  explicit HistoryOutput(const std::string& path);
  HistoryOutput(const HistoryOutput&) = delete;
  HistoryOutput& operator=(const HistoryOutput&) = delete;

  // Whether the output can take text; otherwise Why() says why not (before anything is read).
  bool Ready() const { return !failed_; }

  void Write(std::string_view text);
  // The text not yet written, to append to in place; MaybeDrain() after.
  std::string& Buffer() { return buffer_; }
  void MaybeDrain();

  // True when everything reached its place; otherwise Why() says why not.
  bool Finish();
  const std::string& Why() const { return why_; }

 private:
  static constexpr std::size_t kPiece = 1 << 16;

  void Drain();
  void Fail(std::string why);
  bool PutSpoolInPlace();

  std::string path_;
  FileDescriptor owned_;
  int fd_ = -1;
  bool spooled_ = false;  // the text waits in owned_ for the write path
  std::string buffer_;
  bool failed_ = false;
  std::string why_;
};
