/*
 * Turns the velnor-sim arguments into a SimCommandLine and builds its usage text, both from one
 * option table. OptionTable pairs each option with a parser lambda that writes straight into the
 * fields of the SimCommandLine it was given, so the table must not outlive that object.
 * ParseSimCommandLine gives it the result it returns; SimUsageText gives it a throwaway one and
 * uses only the names and help strings. The small parsers check ranges themselves and report
 * failure with false, and each table entry carries its own wording of the expected value.
 */
#include "sim/SimCommandLine.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/process/ArgumentParser.h"
#include "sim/Waveform.h"

namespace {

// Upper bound in milliseconds shared by --delay, the pause of --gap and --idle; the help strings
// spell it out as 3600000, so they must change with it.
constexpr long long kLongestWait = 3'600'000;  // ms: an hour is plenty for any delay or gap

// A plain decimal number within [low, high], nothing else.
bool ParseNumber(std::string_view text, long long low, long long high, long long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars alone would accept a leading minus and stop early at junk, so the whole text must
  // be consumed and a '-' first is refused, which also rules out "-0"; empty text fails too.
  // Example: "12x" stops at 'x' and fails, while "255" with high 255 passes.
  return error == std::errc() && stop == end && !text.empty() && text[0] != '-' && value >= low && value <= high;
}

// A sensor by number (0..29) or by the letter of its request byte (A..T, either case).
bool ParseSensor(std::string_view text, int& sensor) {
  // A single letter is upper-cased and goes through the request-byte table, so 'c' and 'C' both
  // give 12 and letters past T give -1 and fail; a single digit is not alphabetic and takes the
  // number path below.
  if (text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]))) {
    sensor = SensorForRequestByte(static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(text[0]))));
    return sensor >= 0;
  }
  long long number = 0;
  if (!ParseNumber(text, 0, kSensorCount - 1, number)) return false;
  sensor = static_cast<int>(number);
  return true;
}

// Items separated by commas; an item is a sensor or a range FIRST-LAST.
bool ParseSensorList(std::string_view text, std::set<int>& sensors) {
  // Sensors are added to the set, never replaced, so repeated --silent options accumulate; a
  // failure partway through leaves the items before it inserted.
  if (text.empty()) return false;
  for (;;) {
    const std::size_t comma = text.find(',');
    // An empty item, from ",," or a trailing comma as in "3,", reaches ParseSensor as empty text
    // and fails.
    const std::string_view item = text.substr(0, comma);
    // Any dash makes a range, so "-5" fails on its empty first half, "A-C" gives 10..12 and a
    // reversed range such as 9-3 fails.
    const std::size_t dash = item.find('-');
    int first = 0;
    int last = 0;
    if (dash == std::string_view::npos) {
      if (!ParseSensor(item, first)) return false;
      last = first;
    } else if (!ParseSensor(item.substr(0, dash), first) || !ParseSensor(item.substr(dash + 1), last) || first > last) {
      return false;
    }
    for (int sensor = first; sensor <= last; ++sensor) sensors.insert(sensor);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// "K:MS": split after K bytes (1 or more), pause MS milliseconds.
bool ParseGap(std::string_view text, SimOptions& options) {
  // Example "4:100" splits after 4 bytes and pauses 100 ms. Text with no colon fails, and so does
  // a second colon as in "4:1:2", because "1:2" is not wholly a number; on failure the options
  // stay untouched.
  const std::size_t colon = text.find(':');
  long long bytes = 0;
  long long length = 0;
  if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), 1, 65'536, bytes) ||
      !ParseNumber(text.substr(colon + 1), 0, kLongestWait, length))
    return false;
  options.gapAfterBytes = static_cast<int>(bytes);
  options.gapLength = std::chrono::milliseconds(length);
  return true;
}

// The options, each with its help and what it does with its value, into `into`.
std::vector<ArgumentOption> OptionTable(SimCommandLine& into) {
  SimOptions& options = into.options;
  // A plain decimal number from `low` to `high` into `field` (a count, or milliseconds).
  const auto number = [](long long low, long long high, auto& field) {
    return [low, high, &field](const std::string& value) {
      long long read = 0;
      if (!ParseNumber(value, low, high, read)) return false;
      field = static_cast<std::remove_reference_t<decltype(field)>>(read);
      return true;
    };
  };
  return {
      {"--length", "N",
       "every frame has N samples, 1..255 (255: 256 bytes on the wire);\n"
       "0, the default, gives each sensor its own length from 100 to 200",
       Expecting("--length", "a frame length from 0 to 255", number(0, 255, options.frameLength))},
      {"--silent", "LIST",
       "sensors that never answer: items separated by commas, each a sensor\n"
       "number 0..29 or letter A..T, or a range FIRST-LAST (3,5,A  8-29  0-9,T);\n"
       "may be repeated",
       Expecting("--silent", "sensors such as 3,5,A or 8-29 (0..29 or A..T)",
                 [&options](const std::string& value) { return ParseSensorList(value, options.silentSensors); })},
      {"--delay", "MS", "wait MS milliseconds before answering (default 5)",
       Expecting("--delay", "milliseconds from 0 to 3600000", number(0, kLongestWait, options.replyDelay))},
      {"--gap", "K:MS", "send the first K bytes of a reply, pause MS milliseconds, then the rest",
       Expecting("--gap", "K:MS, K bytes from 1 to 65536 and MS milliseconds from 0 to 3600000",
                 [&options](const std::string& value) { return ParseGap(value, options); })},
      {"--extra", "N", "send N filler bytes 0xEE right after each frame (default 0)",
       Expecting("--extra", "a byte count from 0 to 1048576", number(0, 1 << 20, options.extraBytes))},
      {"--idle", "MS",
       "send a stray byte 0x5A after every MS milliseconds without traffic\n"
       "(default 0: never)",
       Expecting("--idle", "milliseconds from 0 to 3600000", number(0, kLongestWait, options.idleEvery))},
      {"--seed", "N", "seed of the noise sensors 4, 9, E, J, O and T (default 1)",
       Expecting("--seed", "a number from 0 to 4294967295",
                 number(0, std::numeric_limits<std::uint32_t>::max(), options.seed))},
      {"--help", "", "show this text", SetsFlag(into.help), "-h"},
      {"--version", "", "show the program's version", SetsFlag(into.version)},
  };
}

}  // namespace

// The table writes into parsed.commandLine, which outlives every use of the table here; error is
// the result of ParseArguments, a one-line message or empty.
ParsedSimCommandLine ParseSimCommandLine(const std::vector<std::string>& arguments) {
  ParsedSimCommandLine parsed;
  parsed.error = ParseArguments(OptionTable(parsed.commandLine), arguments);
  return parsed;
}

std::string SimUsageText(const std::string& program) {
  // Only the names and help strings are wanted here, so the parsers are bound to this throwaway
  // object.
  SimCommandLine unused;
  const std::vector<ArgumentOption> options = OptionTable(unused);
  return "Usage: " + program + " " + OptionsSynopsis(options) + "\n" +
         "\n"
         "A simulated measuring device on a pseudo-terminal. It prints the path of the device\n"
         "side (open it as the serial port) and answers each request byte '0'..'9', 'A'..'T' with\n"
         "that sensor's frame: a length byte N, then N samples. Other bytes are ignored. It runs\n"
         "until standard input ends (Ctrl-D; so give it a terminal or a pipe, not /dev/null) or\n"
         "it gets SIGINT or SIGTERM.\n"
         "\n"
         "Options:\n" +
         OptionsHelp(options, 17) +
         "\n"
         "Sensor shapes by number modulo 5: 0 sine, 1 triangle, 2 ramp, 3 square, 4 noise.\n"
         "\n"
         "Exit status: 0 when stopped, 1 when no pseudo-terminal can be had, 2 for a bad argument.\n";
}
