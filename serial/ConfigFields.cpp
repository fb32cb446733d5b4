// The fields of "config.ini" and the numbers in them: pure text handling, with no dialog.
#include <algorithm>
#include <cctype>
#include <climits>

#include "serial/ConfigFile.h"

bool ConfigFieldSplitter::Take(std::string_view piece) {
  for (char c : piece) {
    // Past the fourth ";" field_ is 4, so any byte still left in the piece ends the take with
    // false.
    if (field_ == fields_.size()) return false;
    if (c == ';') {
      ++field_;
      continue;
    }
    // A NUL ends its field: the bytes after it are dropped up to the next ";", which still moves
    // on.
    if (c == '\0') ended_[field_] = true;
    if (!ended_[field_] && fields_[field_].size() < kConfigFieldLength) fields_[field_] += c;
  }
  return field_ < fields_.size();
}

std::array<std::string, 4> SplitConfigFields(std::string_view text) {
  ConfigFieldSplitter splitter;
  splitter.Take(text);
  return splitter.Fields();
}

int TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL + INT_MAX);
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}
