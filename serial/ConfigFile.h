// "config.ini": port, baud rate, Start and End as four ";"-terminated fields.
#pragma once

#include <array>
#include <string>
#include <string_view>

constexpr const char* kConfigFileName = "config.ini";

// A field holds at most this many characters; the rest of a longer field is dropped.
constexpr std::size_t kConfigFieldLength = 9;

// Splits the file's text into its first four fields a piece at a time, so that a file of any
// size is read in the memory of the fields alone. Bytes after the fourth ";" are ignored, and a
// field ends at its first NUL byte.
class ConfigFieldSplitter {
 public:
  // Takes the next piece of the text; false once the fourth ";" has passed and nothing that
  // follows can matter.
  bool Take(std::string_view piece);
  const std::array<std::string, 4>& Fields() const { return fields_; }

 private:
  std::array<std::string, 4> fields_;
  std::array<bool, 4> ended_{};
  std::size_t field_ = 0;
};

// The text of the box shown when "config.ini" cannot be read at the start: the sentence, and on
// a second line the file and why it cannot be read (it is missing, no regular file, too large).
std::string NoConfigFileText();

// The first four fields of the file's text, as ConfigFieldSplitter takes them.
std::array<std::string, 4> SplitConfigFields(std::string_view text);

// The number at the start of a text: blanks skipped, an optional sign, the decimal digits that
// follow; no digits give 0. Values beyond int saturate.
int TextToNumber(std::string_view text);
