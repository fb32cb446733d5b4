// `velnor history [--history FILE] sweeps | export ... FILE | sweep-file N FILE`: reads a
// history and ends.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The exit status: 0 done, 1 the history cannot be read or holds no such sweep, 2 bad
// arguments, 4 the output could not be written.
int RunHistoryCommand(const std::vector<std::string>& words, const std::string& program, std::ostream& err);
