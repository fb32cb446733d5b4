/*
 * Turns the program's arguments into a CommandLine. A leading history word stops all parsing, and
 * the words after it are kept for the history command unread. Otherwise one option table is built
 * over a Reading, which binds each option's action to the CommandLine or to scratch state, and is
 * handed to the shared argument parser. UsageText builds its option help from the same table. Once
 * every argument is read, checks that take several options together run, the MQTT check last; it
 * builds LabOptions only when --mqtt was given and passes every check.
 */
#include "hosts/CommandLine.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "history/SizeLimit.h"
#include "platform/process/ArgumentParser.h"
#include "platform/process/TerminalText.h"
#include "schedule/SweepSchedule.h"
#include "vocabulary/ComName.h"

namespace {

// "COMn=PATH" with n = 1..8 and a path that is not empty.
bool ParsePortMapping(const std::string& text, CommandLine& options) {
  // The first '=' splits, so the path may itself hold '=': "COM2=/dev/a=b" maps 2 to "/dev/a=b".
  const std::size_t equals = text.find('=');
  // Rejects "COM1" with no '=' and "COM1=" with nothing after it.
  if (equals == std::string::npos || equals + 1 == text.size()) return false;
  const std::optional<ComName> com = ComName::Parse(std::string_view(text).substr(0, equals));
  if (!com) return false;
  // Map assignment: when the same COM number is given twice, the last --port wins.
  options.ports[com->Number()] = text.substr(equals + 1);
  return true;
}

// The options of the lab, checked once every argument is read.
struct LabArguments {
  // Optional rather than empty, so the check can tell an option's presence apart from its value.
  std::optional<std::string> url;
  std::optional<std::string> bench;
  std::optional<std::string> caFile;
  bool commands = false;
};

// Returns an empty string when all is well, otherwise one line naming the problem. options.lab is
// set only when --mqtt is given and every check passes.
std::string CheckLab(const LabArguments& given, CommandLine& options) {
  // Without --mqtt, any of its companion options is an error; none of them is fine.
  if (!given.url) {
    if (given.bench) return "--bench names the bench for --mqtt, which is missing";
    if (given.caFile) return "--mqtt-ca is for --mqtt, which is missing";
    if (given.commands) return "--mqtt-commands is for --mqtt, which is missing";
    return "";
  }
  std::string why;
  const std::optional<BrokerAddress> broker = ParseBrokerUrl(*given.url, &why);
  if (!broker) return "--mqtt " + *given.url + ": " + why;
  // The bench name is checked only when given; otherwise DefaultBenchName() is used below.
  if (given.bench && !IsBenchName(*given.bench))
    return "--bench " + *given.bench + ": a bench's name is 1 to 64 printable characters without '/', '+' or '#'";
  // A CA file only makes sense for a TLS broker, as the parsed URL says.
  if (given.caFile && !broker->tls) return "--mqtt-ca is for an mqtts:// broker";
  // The history is the lab's outbox.
  if (options.noHistory) return "--mqtt publishes the history, which --no-history turns off";
  LabOptions lab;
  lab.broker = *broker;
  lab.bench = given.bench ? *given.bench : DefaultBenchName();
  lab.caFile = given.caFile;
  lab.commands = given.commands;
  options.lab = lab;
  return "";
}

// What the options leave for the checks that take them together.
struct Reading {
  // The CommandLine being filled; the table's actions write through this reference, so a Reading
  // must not outlive it.
  CommandLine& options;
  LabArguments lab;
  // Set by the options' actions, so the later checks can tell an option given from one left at its
  // default.
  bool historyGiven = false;
  bool sweepsGiven = false;
};

// A `take` that keeps the value in `into`.
template <typename Into>
ArgumentTake Keeps(Into& into) {
  // Captures `into` by reference: the action must not run after the object it names is gone.
  return [&into](const std::string& value) {
    into = value;
    // An empty result means the value was accepted; any other text is the error.
    return std::string();
  };
}

// Keeps what a parse made in `into`; false when it made nothing.
template <typename Value, typename Into>
bool Parsed(const std::optional<Value>& made, Into& into) {
  // `into` is left untouched when the parse made nothing.
  if (made) into = *made;
  return made.has_value();
}

// The options, each with its help and what it does with its value.
std::vector<ArgumentOption> OptionTable(Reading& reading) {
  CommandLine& options = reading.options;
  return {
      {"--headless", "", "run without a window; commands come from --script FILE or standard input",
       SetsFlag(options.headless)},
      {"--script", "FILE",
       "the commands to run (with --headless): at most 1 MiB, each line at\n"
       "most 4096 bytes; a FIFO must be opened for writing within 5 s",
       Keeps(options.scriptPath)},
      {"--port", "COMn=PATH", "the serial device that COMn (n = 1..8) opens; may be repeated",
       [&options](const std::string& value) {
         // Accepted values return an empty message; a rejected one is echoed through TerminalText.
         if (ParsePortMapping(value, options)) return std::string();
         return "--port " + TerminalText(value) + ": expected COMn=PATH with n from 1 to 8";
       }},
      {"--simulate", "", "start the built-in simulated device and map COM1 to it", SetsFlag(options.simulate)},
      {"--reconnect", "",
       "reopen a port whose device went away as soon as the device is back\n"
       "(also \"Reconnect automatically\" in the window's context menu)",
       SetsFlag(options.reconnect)},
      {"--list-ports", "", "show which device each COM name opens, and whether you may open it",
       SetsFlag(options.listPorts)},
      {"--from-menu", "",
       "work in the folder Velnor of the documents folder ($XDG_DOCUMENTS_DIR,\n"
       "or as the user's folders say, or ~/Documents), made if missing, as\n"
       "the desktop's menu entry does; otherwise the program works in the\n"
       "current directory",
       SetsFlag(options.fromMenu)},
      {"--every", "DURATION",
       "sweep every sensor at once and then again every DURATION (90, 90s, 10m,\n"
       "2h; at least 1s), counted from the start of the previous sweep; a\n"
       "repeated sweep shows no box for its end (headless: a `sweep:` line);\n"
       "headless, the sweeps start after the last command",
       Expecting("--every", "a whole number of seconds (at least 1), or with s, m or h",
                 [&options](const std::string& value) { return Parsed(ParseRepeatInterval(value), options.every); })},
      {"--sweeps", "N", "stop after N sweeps (with --every)",
       Expecting("--sweeps", "a number of sweeps, at least 1",
                 [&reading](const std::string& value) {
                   unsigned count = 0;
                   const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
                   // The whole text must be digits: "3x" leaves `end` short and "0" fails count ==
                   // 0. An empty value fails in from_chars before value[0] is read, so the order
                   // of these tests matters.
                   if (error != std::errc() || end != value.data() + value.size() || count == 0 || value[0] == '+')
                     return false;
                   // sweepsGiven is recorded beside the count for the --every check after parsing.
                   reading.options.sweeps = count;
                   reading.sweepsGiven = true;
                   return true;
                 })},
      {"--history", "FILE",
       "keep every exchange with the device in the SQLite history FILE\n"
       "(default: $XDG_DATA_HOME/velnor/history.sqlite, by default\n"
       "~/.local/share/velnor/history.sqlite)",
       [&reading](const std::string& value) {
         // An empty FILE is refused, since an empty historyPath stands for the default history.
         if (value.empty()) return std::string("--history needs a file");
         reading.options.historyPath = value;
         reading.historyGiven = true;
         return std::string();
       }},
      {"--no-history", "", "keep no history", SetsFlag(options.noHistory)},
      {"--history-limit", "SIZE",
       "keep the history within SIZE (500M, 2G; default 1G): the oldest\n"
       "sweeps and exchanges go first",
       Expecting(
           "--history-limit", "a size such as 500M or 2G, at least 64K",
           [&options](const std::string& value) { return Parsed(ParseHistoryLimit(value), options.historyLimit); })},
      {"--mqtt", "URL",
       "publish every exchange and sweep of the history to the MQTT broker at\n"
       "URL, mqtt://[USER@]HOST[:PORT] (port 1883) or mqtts://... (TLS, port\n"
       "8883); the password is read from $XDG_CONFIG_HOME/velnor/mqtt-password,\n"
       "which only you may read. What the broker misses while it is away is\n"
       "sent, in order, when it is back, even after a restart",
       Keeps(reading.lab.url)},
      {"--bench", "NAME", "the bench's name in the topics velnor/NAME/...; default: the host's name",
       Keeps(reading.lab.bench)},
      {"--mqtt-ca", "FILE",
       "trust the certificate authorities in FILE for mqtts:// instead of the\n"
       "system's",
       Keeps(reading.lab.caFile)},
      {"--mqtt-commands", "",
       "take requests from the broker: a sensor's character or 'sweep' published\n"
       "to velnor/NAME/COMn/request acts as a click; off by default, as anyone who\n"
       "may publish to the broker could then drive the bench",
       SetsFlag(reading.lab.commands)},
      {"--help", "", "show this text", SetsFlag(options.help), "-h"},
      {"--version", "", "show the program's version", SetsFlag(options.version)},
  };
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  CommandLine& options = parsed.options;
  // `velnor history ...` reads a history and ends; its own words are its own.
  if (!arguments.empty() && arguments[0] == "history") {
    options.historyCommand = true;
    // Only the words after "history" are kept, never shown to the option table: "history --history
    // f sweeps" keeps ["--history", "f", "sweeps"].
    options.historyArguments.assign(arguments.begin() + 1, arguments.end());
    return parsed;
  }
  Reading reading{options};
  parsed.error = ParseArguments(OptionTable(reading), arguments);
  // A parse error returns before the cross-option checks, which assume every value was read.
  if (!parsed.error.empty()) return parsed;
  // Each later failing check below overwrites this message, so when several fail, the last one's
  // is reported.
  if (options.fromMenu && options.headless)
    parsed.error = "--from-menu starts the window; it does not go with --headless";
  if (reading.historyGiven && options.noHistory) parsed.error = "--history and --no-history do not go together";
  // every.count() == 0 means --every was not given.
  if (reading.sweepsGiven && options.every.count() == 0) parsed.error = "--sweeps needs --every";
  // The MQTT check runs only when nothing else failed, so options.lab is never set alongside an
  // error.
  if (parsed.error.empty()) parsed.error = CheckLab(reading.lab, options);
  return parsed;
}

std::string UsageText(const std::string& program) {
  // A throwaway CommandLine and Reading exist only so the table can be built for its help text;
  // none of its actions is called here.
  CommandLine ignored;
  Reading unused{ignored};
  return "Usage: " + program +
         " [--headless] [--script FILE] [--port COMn=PATH]... [--simulate] [--reconnect] [--from-menu]\n"
         "              [--every DURATION [--sweeps N]] [--history FILE | --no-history] [--history-limit SIZE]\n"
         "              [--mqtt URL [--bench NAME] [--mqtt-ca FILE] [--mqtt-commands]] [--help] [--version]\n"
         "  or:  " +
         program +
         " --list-ports [--port COMn=PATH]...\n"
         "  or:  " +
         program +
         " history [--history FILE] sweeps\n"
         "  or:  " +
         program +
         " history [--history FILE] export [--sensor S]... [--sweep N] [--since TIME] [--until TIME] FILE\n"
         "  or:  " +
         program +
         " history [--history FILE] sweep-file N FILE\n"
         "\n"
         "Options:\n" +
         OptionsHelp(OptionTable(unused), 22) +
         "\n"
         "Without --port, a serial device keeps the COM name it was first given (kept in\n"
         "$XDG_CONFIG_HOME/velnor/com-ports, by default ~/.config/velnor/com-ports); a device never\n"
         "seen before takes the lowest free name or, when all eight are held, the name of the device\n"
         "absent longest (not seen plugged in for the longest time). --port and --simulate give a\n"
         "name another device for the run only: the device that holds it keeps it.\n"
         "\n"
         "In the window, the context menu (right click) has \"Save picture...\": the window's client\n"
         "area, as the program drew it, written to a PNG file (the picture `shot` writes headless);\n"
         "and \"Repeat sweep...\" and \"Stop repeating\", as --every and --sweeps;\n"
         "and \"History...\": the history view, a window of its own over the history\n"
         "(--history FILE, or the default one): its exchanges newest first, filters by\n"
         "sensor, outcome and time, the chosen frame, \"Compare with latest\", and the\n"
         "trend of a figure of the chosen sensors' frames.\n"
         "A click on the plot sets cursor A, a shift-click cursor B, and the left and right arrow keys\n"
         "move one; \"Clear cursors\" in the context menu takes them away.\n"
         "\n"
         "The history keeps every request with its answer (or its time-out), every sweep and every\n"
         "run; a history that cannot be kept is said once in a box, and the program goes on without\n"
         "it. Read it with:\n"
         "  history sweeps      one line per sweep: ID STARTED OUTCOME FRAMES\n"
         "  history export FILE  the exchanges as CSV (FILE - for standard output); --sensor S, --sweep N,\n"
         "                      --since TIME and --until TIME (ISO 8601, local time without a zone) filter\n"
         "  history sweep-file N FILE  sweep N as the \"SensorAllData.txt\" it wrote\n";
}
