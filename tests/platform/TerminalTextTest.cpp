// Text from outside, as a terminal is handed it: shown, never acted on.
#include <string>

#include <gtest/gtest.h>

#include "platform/process/TerminalText.h"

namespace {

// Each case pairs raw input with the exact output expected: ordinary text passes unchanged, bytes
// a terminal would act on come out spelled as escapes, and a literal backslash is doubled so no
// output can be read as an escape.
TEST(TerminalText, WritesOutWhatATerminalWouldActOn) {
  struct Case {
    // The bytes as received; one case has an embedded NUL, so it is built with an explicit length
    // of 8.
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"FT232R USB UART", "FT232R USB UART"},
      {"25 \xc2\xb0"
       "C, 5 \xc2\xb5s, \xe6\xb8\xac\xe5\xae\x9a",
       "25 \xc2\xb0"
       "C, 5 \xc2\xb5s, \xe6\xb8\xac\xe5\xae\x9a"},
      {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"C:\\x1b", "C:\\\\x1b"},
      {"\xc2\x9b"
       "1m \xc2\x85",
       "\\u009b1m \\u0085"},
      {"abc\xe2\x80\xaetxt.exe \xe2\x81\xa6x\xe2\x81\xa9 \xe2\x80\xa8", "abc\\u202etxt.exe \\u2066x\\u2069 \\u2028"},
      {"\xff\xfe ok \xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd ok \xef\xbf\xbd"},
      {"\xf0\x9f\x94\x8c plug", "\xf0\x9f\x94\x8c plug"},
  };
  // On a failure the raw input is printed beside the mismatch.
  for (const Case& c : cases) EXPECT_EQ(TerminalText(c.text), c.shown) << c.text;
}

}  // namespace
