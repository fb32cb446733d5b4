#include "platform/process/ArgumentParser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/process/TerminalText.h"

namespace {

// What an option's `take` refused, carried out of CLI11's parse.
struct Refusal {
  std::string why;
};

const ArgumentOption* Find(const std::vector<ArgumentOption>& options, std::string_view spelling) {
  for (const ArgumentOption& option : options)
    if (spelling == option.name || (!option.alias.empty() && spelling == option.alias)) return &option;
  return nullptr;
}

// CLI11 also reads "--name=VALUE", "-hREST" (a short option with more after it) and "--" (the
// end of the options); here they are unknown arguments, as every spelling outside the table.
// Returns the place of the first such argument where an option may stand, or the end.
std::size_t FirstForeignSpelling(const std::vector<ArgumentOption>& options,
                                 const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (const ArgumentOption* option = Find(options, argument)) {
      if (!option->value.empty()) ++i;  // its value, whatever it looks like
      continue;
    }
    if (argument == "--") return i;
    if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      if (equals != std::string::npos && Find(options, std::string_view(argument).substr(0, equals))) return i;
    } else if (argument.size() > 2 && argument[0] == '-' && Find(options, argument.substr(0, 2))) {
      return i;
    }
  }
  return arguments.size();
}

}  // namespace

ArgumentTake SetsFlag(bool& flag) {
  return [&flag](const std::string&) {
    flag = true;
    return std::string();
  };
}

ArgumentTake Expecting(std::string name, std::string what, std::function<bool(const std::string&)> apply) {
  return [name = std::move(name), what = std::move(what), apply = std::move(apply)](const std::string& value) {
    return apply(value) ? std::string() : name + " " + value + ": expected " + what;
  };
}

std::string ParseArguments(const std::vector<ArgumentOption>& options, const std::vector<std::string>& arguments,
                           std::string_view unknown) {
  const auto outside = [unknown](const std::string& argument) {
    return std::string(unknown) + " '" + TerminalText(argument) + "'";
  };
  CLI::App app;
  app.set_help_flag();  // --help is an option of the table like any other
  app.allow_extras();   // unknown arguments are collected, and reported in their turn
  for (const ArgumentOption& option : options) {
    const std::string names = option.alias.empty() ? option.name : option.alias + "," + option.name;
    const auto take = [&option](const std::string& value) {
      if (std::string why = option.take(value); !why.empty()) throw Refusal{std::move(why)};
    };
    CLI::Option* added = option.value.empty() ? app.add_flag_function(names, [take](std::int64_t) { take(""); })
                                              : app.add_option_function<std::string>(names, take);
    added->trigger_on_parse();  // in the order of the arguments, so that the first fault wins
  }
  const std::size_t foreign = FirstForeignSpelling(options, arguments);
  // CLI11 reads its arguments from the back.
  std::vector<std::string> reversed(arguments.rend() - static_cast<std::ptrdiff_t>(foreign), arguments.rend());
  std::optional<std::string> fault;
  try {
    app.parse(reversed);
  } catch (const Refusal& refusal) {
    fault = refusal.why;
  } catch (const CLI::ArgumentMismatch&) {
    // Its value is missing: the option is the last argument read.
    fault = arguments[foreign - 1] + " needs a value";
  }
  // An unknown argument comes before whatever went wrong after it.
  if (const std::vector<std::string> extras = app.remaining(); !extras.empty()) return outside(extras.front());
  if (fault) return *fault;
  if (foreign < arguments.size()) return outside(arguments[foreign]);
  return "";
}

std::string OptionsHelp(const std::vector<ArgumentOption>& options, std::size_t column) {
  std::string text;
  for (const ArgumentOption& option : options) {
    std::string head = "  " + option.name;
    if (!option.value.empty()) head += " " + option.value;
    text += head;
    text.append(head.size() + 2 <= column ? column - head.size() : 2, ' ');
    for (const char c : option.help) {
      text += c;
      if (c == '\n') text.append(column, ' ');
    }
    text += '\n';
  }
  return text;
}

std::string OptionsSynopsis(const std::vector<ArgumentOption>& options) {
  std::string text;
  for (const ArgumentOption& option : options) {
    if (!text.empty()) text += ' ';
    text += "[" + option.name + (option.value.empty() ? "" : " " + option.value) + "]";
  }
  return text;
}
