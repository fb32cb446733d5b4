// The default font: its pictures checked and packed into bytes at compile time, and looked up
// by character.
#include "platform/drawing/BitmapFont.h"

#include <array>

#include "platform/drawing/BitmapFontGlyphs.h"

namespace {

// Every picture is for the character at its place and every row is exactly kGlyphWidth
// pixels of '#' or '.'.
constexpr bool PicturesAreWellFormed() {
  for (int i = 0; i < kGlyphCount; ++i) {
    if (kPictures[i].c != kFirstChar + i) return false;
    for (const char* row : kPictures[i].rows) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (row[x] != '#' && row[x] != '.') return false;
      }
      if (row[kGlyphWidth] != '\0') return false;
    }
  }
  return true;
}
static_assert(PicturesAreWellFormed(), "a glyph picture is out of order or not 8 pixels wide");

using GlyphBits = std::array<std::array<std::uint8_t, kGlyphHeight>, kGlyphCount>;

constexpr GlyphBits Pack() {
  GlyphBits bits{};
  for (int i = 0; i < kGlyphCount; ++i) {
    for (int r = 0; r < kGlyphHeight; ++r) {
      std::uint8_t byte = 0;
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (kPictures[i].rows[r][x] == '#') byte |= static_cast<std::uint8_t>(0x80u >> x);
      }
      bits[i][r] = byte;
    }
  }
  return bits;
}

constexpr GlyphBits kBits = Pack();

}  // namespace

std::uint8_t GlyphRow(unsigned char c, int r) {
  if (r < 0 || r >= kGlyphHeight) return 0;
  const int index = (c >= kFirstChar && c <= kLastChar) ? c - kFirstChar : '?' - kFirstChar;
  return kBits[index][r];
}
