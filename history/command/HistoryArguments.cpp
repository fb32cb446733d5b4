/*
 * Turns the words after `history` into HistoryArguments: an optional leading --history FILE, then
 * the command and its own words. `sweeps` takes no words. `export` takes filter options, whose
 * callbacks write straight into the same HistoryArguments, then one FILE. `sweep-file` takes a
 * sweep id and a FILE. A bad word never throws: it leaves a one-line message in the result's
 * error.
 */
#include "history/command/HistoryArguments.h"

#include <charconv>
#include <string_view>

#include "history/HistoryTime.h"
#include "platform/process/ArgumentParser.h"
#include "vocabulary/Sensor.h"
#include "vocabulary/TimeText.h"

namespace {

constexpr std::string_view kUnexpected = "unexpected argument";

// A sweep's id: a decimal number from 1 on.
bool ParseSweepId(const std::string& text, std::int64_t& value) {
  // from_chars must consume the whole text and the value must be positive: "12x" stops before the
  // x, and "-3" parses but fails the sign test.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0;
}

const ArgumentOption* OptionNamed(const std::vector<ArgumentOption>& options, const std::string& word) {
  for (const ArgumentOption& option : options)
    if (word == option.name) return &option;
  return nullptr;
}

// The filters of `export`, into `into`.
std::vector<ArgumentOption> ExportOptions(HistoryArguments& into) {
  ExchangeFilter& filter = into.filter;
  // Both time filters use one option builder; the callback holds a reference to its bound, so a
  // parsed time lands in the filter that ParseHistoryArguments returns.
  const auto time = [](const char* name, std::optional<std::int64_t>& bound) {
    return Expecting(name, "a date and time that exist, years 1000 to 9999, such as 2026-12-12T14:03:00+01:00",
                     [&bound](const std::string& value) {
                       const auto when = ParseIsoTime(value);
                       if (when) bound = *when;
                       return when.has_value();
                     });
  };
  return {
      {"--sensor", "S", "",
       Expecting("--sensor", "0..9 or A..T",
                 [&filter](const std::string& value) {
                   if (SensorFromText(value) < 0) return false;
                   // Each --sensor appends its value to filter.sensors, so repeating the option
                   // adds to it.
                   filter.sensors += value;
                   return true;
                 })},
      {"--sweep", "N", "",
       Expecting("--sweep", "a sweep's id",
                 [&into](const std::string& value) {
                   if (!ParseSweepId(value, into.sweep)) return false;
                   into.filter.sweep = into.sweep;
                   return true;
                 })},
      {"--since", "TIME", "", time("--since", filter.sinceNs)},
      {"--until", "TIME", "", time("--until", filter.untilNs)},
  };
}

}  // namespace

ParsedHistoryArguments ParseHistoryArguments(const std::vector<std::string>& words) {
  ParsedHistoryArguments parsed;
  HistoryArguments& arguments = parsed.arguments;
  std::size_t at = 0;
  // --history counts only as the first word and only when a value follows it; a lone `--history`
  // becomes the command and is then reported as unknown.
  if (at + 1 < words.size() && words[at] == "--history") {
    arguments.path = words[at + 1];
    at += 2;
  }
  if (at == words.size()) {
    parsed.error = "expected sweeps, export or sweep-file";
    return parsed;
  }
  arguments.command = words[at++];
  const std::vector<std::string> rest(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
  if (arguments.command == "sweeps") {
    parsed.error = ParseArguments({}, rest, kUnexpected);
  } else if (arguments.command == "export") {
    // The filters, each with its value, then FILE: a filter's name as the last word is a
    // filter without its value, never FILE.
    const std::vector<ArgumentOption> options = ExportOptions(arguments);
    std::size_t filters = 0;
    while (filters < rest.size()) {
      const ArgumentOption* option = OptionNamed(options, rest[filters]);
      if (!option) break;
      // A filter with a value spans two words. For `--sensor 3 --sweep 7 out.csv` the count stops
      // at 4, so the fifth word is FILE. For `--sensor 3 --sweep` it reaches 4, past the three
      // words, so no FILE is split off and all three go to the parser.
      filters += option->value.empty() ? 1 : 2;
    }
    const bool withFile = filters + 1 == rest.size();
    parsed.error =
        ParseArguments(options, std::vector<std::string>(rest.begin(), rest.end() - (withFile ? 1 : 0)), kUnexpected);
    if (parsed.error.empty() && !withFile) parsed.error = "export needs one FILE (- for standard output)";
    // rest.back() is FILE only because withFile held; with an empty rest, withFile is false and an
    // error is already set.
    if (parsed.error.empty()) arguments.file = rest.back();
  } else if (arguments.command == "sweep-file") {
    if (rest.size() != 2)
      parsed.error = "sweep-file needs N and FILE";
    else if (!ParseSweepId(rest[0], arguments.sweep))
      parsed.error = "sweep-file " + rest[0] + ": expected a sweep's id";
    else
      arguments.file = rest[1];
  } else {
    parsed.error = "unknown command '" + arguments.command + "'";
  }
  return parsed;
}
