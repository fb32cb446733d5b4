// Where a headless script comes from: the file named with --script (a FIFO or a device among
// them) or standard input, read whole, within stated bounds, before anything runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

// The largest script: far more than any bench needs (a line a command), and little enough to
// hold and check at once. A longer one is refused whole.
constexpr std::size_t kScriptSizeLimit = 1u << 20;

// How long a script FIFO may wait for a program to open it for writing.
constexpr std::chrono::seconds kScriptWriterWait{5};

struct ScriptSource {
  std::optional<std::string> text;
  std::string refusal;  // one line for standard error when there is no text
};

// The script of `path`, or of standard input without one.
ScriptSource ReadScript(const std::optional<std::string>& path, const std::string& title);
