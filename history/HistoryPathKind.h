// What a history's path names, learnt from its status alone: opening a FIFO waits for a
// writer for ever, and opening a device may take a terminal or a tape, so neither is opened.
#pragma once

#include <string>

// Why `path` cannot be a history without opening it: "not a regular file (a FIFO)", ("a
// device", "a folder", "a socket"); empty for a regular file, a missing one or one whose
// status cannot be read (opening it says why).
std::string NotAHistoryFile(const std::string& path);
