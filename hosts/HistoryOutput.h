// Where `velnor history` writes: standard output for "-", otherwise a new file beside FILE
// that takes its name once it is whole, so a failed run leaves the old FILE as it was. Written
// through a buffer of its own, in large pieces.
#pragma once

#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"

class HistoryOutput {
 public:
  explicit HistoryOutput(const std::string& path);
  ~HistoryOutput();
  HistoryOutput(const HistoryOutput&) = delete;
  HistoryOutput& operator=(const HistoryOutput&) = delete;

  void Write(std::string_view text);
  // The text not yet written, to append to in place; MaybeDrain() after.
  std::string& Buffer() { return buffer_; }
  void MaybeDrain();

  // True when everything reached its place.
  bool Finish();

 private:
  static constexpr std::size_t kPiece = 1 << 16;

  void Drain();

  std::string path_;
  std::string temporary_;
  FileDescriptor owned_;
  int fd_ = -1;
  std::string buffer_;
  bool failed_ = false;
  bool finished_ = false;
};
