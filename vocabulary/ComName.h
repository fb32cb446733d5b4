// A serial port's name as the operator knows it: COM1..COM8. Built and read here only, so the
// text and the number never disagree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class ComName {
 public:
  static constexpr int kFirst = 1;
  static constexpr int kLast = 8;

  // COM<number>, or nullopt for a number outside 1..8.
  static std::optional<ComName> FromNumber(int number) {
    if (number < kFirst || number > kLast) return std::nullopt;
    return ComName(number);
  }
  // COM<index + 1>, from a 0-based index as the port boxes and "config.ini" count.
  static std::optional<ComName> FromIndex(int index) { return FromNumber(index + 1); }
  // Exactly "COM1".."COM8": no other case, blank or digit.
  static std::optional<ComName> Parse(std::string_view text) {
    if (text.size() != 4 || text.substr(0, 3) != "COM") return std::nullopt;
    return FromNumber(text[3] - '0');
  }

  int Number() const { return number_; }
  int Index() const { return number_ - 1; }
  std::string Text() const { return std::string(TextView()); }
  // The same text, in storage that lives as long as the program (a statement may bind it).
  std::string_view TextView() const {
    static constexpr std::string_view kTexts[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
    return kTexts[number_ - kFirst];
  }

  friend bool operator==(ComName, ComName) = default;
  friend auto operator<=>(ComName, ComName) = default;

 private:
  explicit ComName(int number) : number_(number) {}
  int number_;
};
