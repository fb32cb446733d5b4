// A program's options as one table: the parser reads the command line by it, and --help (and
// so the manual page, which help2man makes from --help) lists the options from it. The reading
// itself is CLI11's; this wrapper keeps the command line's contract: every argument is read in
// order, the first fault is the one reported, a value is the argument after its option
// whatever it looks like, and only the spellings of the table are options.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Takes an option's value ("" for a flag) and returns what is wrong with it, in one line naming
// the option; empty when nothing is.
using ArgumentTake = std::function<std::string(const std::string& value)>;

struct ArgumentOption {
  std::string name;   // "--port"
  std::string value;  // the name of its value in --help, "COMn=PATH"; empty for a flag
  std::string help;   // its text in --help, lines separated by '\n'
  ArgumentTake take;
  std::string alias = {};  // another spelling ("-h"), not listed in --help
};

// A flag's `take`: sets `flag`.
ArgumentTake SetsFlag(bool& flag);

// A `take` that hands the value to `apply`, and refuses a value that `apply` does not take with
// "NAME VALUE: expected WHAT".
ArgumentTake Expecting(std::string name, std::string what, std::function<bool(const std::string&)> apply);

// Reads `arguments` by `options`; the first fault in one line, or empty when there is none. An
// argument outside the table is "UNKNOWN 'ARGUMENT'", UNKNOWN as `unknown` words it.
std::string ParseArguments(const std::vector<ArgumentOption>& options, const std::vector<std::string>& arguments,
                           std::string_view unknown = "unknown argument");

// The options' lines of --help: "  NAME VALUE", then the help from `column` on (its further
// lines indented to `column`); an option too long for the column is followed by two blanks.
std::string OptionsHelp(const std::vector<ArgumentOption>& options, std::size_t column);

// Every option in brackets, as a synopsis: "[--length N] [--help]".
std::string OptionsSynopsis(const std::vector<ArgumentOption>& options);
