#include "platform/process/TerminalText.h"

#include <cstdio>

#include "platform/process/Utf8Text.h"

namespace {

// Characters beyond ASCII that terminals act on or that reorder what is shown around them.
bool IsHiddenCharacter(char32_t c) {
  return (c >= 0x80 && c <= 0x9F)                      // C1 controls: U+009B is a CSI of its own
         || c == 0x061C || c == 0x200E || c == 0x200F  // bidirectional marks
         || c == 0x2028 || c == 0x2029                 // line and paragraph separators
         || (c >= 0x202A && c <= 0x202E)               // bidirectional embeddings and overrides
         || (c >= 0x2066 && c <= 0x2069);              // bidirectional isolates
}

std::string Hex(const char* format, unsigned value) {
  char text[12];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The length of the UTF-8 sequence that starts with `lead`, in text known to be valid.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

char32_t Decode(const std::string& text, std::size_t at, std::size_t length) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<unsigned char>(text[at]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

}  // namespace

std::string TerminalText(const std::string& text) {
  const std::string valid = ValidUtf8(text);
  std::string safe;
  safe.reserve(valid.size());
  for (std::size_t at = 0; at < valid.size();) {
    const unsigned char lead = static_cast<unsigned char>(valid[at]);
    const std::size_t length = SequenceLength(lead);
    if (length == 1) {
      if (lead == '\\')
        safe += "\\\\";
      else if (lead == '\n')
        safe += "\\n";
      else if (lead == '\r')
        safe += "\\r";
      else if (lead == '\t')
        safe += "\\t";
      else if (lead < 0x20 || lead == 0x7F)
        safe += Hex("\\x%02x", lead);
      else
        safe += static_cast<char>(lead);
    } else if (const char32_t c = Decode(valid, at, length); IsHiddenCharacter(c)) {
      safe += Hex("\\u%04x", static_cast<unsigned>(c));
    } else {
      safe.append(valid, at, length);
    }
    at += length;
  }
  return safe;
}
