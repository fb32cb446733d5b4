// Text that came from outside (a device's USB strings, a path typed on the command line, a
// line of a file) made safe to print on a terminal: it can neither steer the terminal nor
// forge a line of its own.
#pragma once

#include <string>

// `text` as valid UTF-8 (see ValidUtf8) in which every character that a terminal acts on
// instead of showing is written out: a backslash as \\, line feed, carriage return and tab as
// \n, \r and \t, the other control bytes and DEL as \xHH (ESC is \x1b), and the C1 controls,
// the line and paragraph separators and the bidirectional marks and overrides as \uHHHH.
std::string TerminalText(const std::string& text);
