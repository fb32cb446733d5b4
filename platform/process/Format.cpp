/*
 * Both entry points hand their arguments to one helper, which formats once into a stack buffer
 * and, only when the result does not fit, a second time straight onto the string's end.
 */
#include "platform/process/Format.h"

#include <cstdarg>
#include <cstdio>

namespace {

void AppendV(std::string& text, const char* format, va_list args) {
  char small[256];
  va_list copy;
  // vsnprintf uses up a va_list, so the first try works on a copy and args stays good for the
  // second.
  va_copy(copy, args);
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof small) {
    text.append(small, static_cast<std::size_t>(length));
    return;
  }
  const std::size_t start = text.size();
  // Room for the NUL vsnprintf writes; the next resize drops it, so a 300-character result adds
  // exactly 300.
  text.resize(start + static_cast<std::size_t>(length) + 1);
  std::vsnprintf(text.data() + start, static_cast<std::size_t>(length) + 1, format, args);
  text.resize(start + static_cast<std::size_t>(length));
}

}  // namespace

std::string Format(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  AppendV(text, format, args);
  va_end(args);
  return text;
}

void AppendFormat(std::string& text, const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendV(text, format, args);
  va_end(args);
}

void MakeUpper(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
