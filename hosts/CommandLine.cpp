#include "hosts/CommandLine.h"

#include <charconv>

#include "history/SizeLimit.h"
#include "schedule/SweepSchedule.h"

namespace {

// "COMn=PATH" with n = 1..8 and a path that is not empty.
bool ParsePortMapping(const std::string& text, CommandLine& options) {
  if (text.size() < 6 || text.compare(0, 3, "COM") != 0 || text[3] < '1' || text[3] > '8' || text[4] != '=')
    return false;
  options.ports[text[3] - '0'] = text.substr(5);
  return true;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  CommandLine& options = parsed.options;
  // `velnor history ...` reads a history and ends; its own words are its own.
  if (!arguments.empty() && arguments[0] == "history") {
    options.historyCommand = true;
    options.historyArguments.assign(arguments.begin() + 1, arguments.end());
    return parsed;
  }
  bool historyGiven = false;
  bool sweepsGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--simulate") {
      options.simulate = true;
    } else if (argument == "--from-menu") {
      options.fromMenu = true;
    } else if (argument == "--reconnect") {
      options.reconnect = true;
    } else if (argument == "--list-ports") {
      options.listPorts = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--no-history") {
      options.noHistory = true;
    } else if (argument == "--history" || argument == "--history-limit" || argument == "--every" ||
               argument == "--sweeps") {
      if (i + 1 == arguments.size()) {
        parsed.error = argument + " needs a value";
        return parsed;
      }
      const std::string& value = arguments[++i];
      if (argument == "--history") {
        if (value.empty()) {
          parsed.error = "--history needs a file";
          return parsed;
        }
        options.historyPath = value;
        historyGiven = true;
      } else if (argument == "--history-limit") {
        const auto limit = ParseHistoryLimit(value);
        if (!limit) {
          parsed.error = "--history-limit " + value + ": expected a size such as 500M or 2G, at least 64K";
          return parsed;
        }
        options.historyLimit = *limit;
      } else if (argument == "--every") {
        const auto every = ParseRepeatInterval(value);
        if (!every) {
          parsed.error = "--every " + value + ": expected a whole number of seconds (at least 1), or with s, m or h";
          return parsed;
        }
        options.every = *every;
      } else {
        unsigned count = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        if (error != std::errc() || end != value.data() + value.size() || count == 0 || value[0] == '+') {
          parsed.error = "--sweeps " + value + ": expected a number of sweeps, at least 1";
          return parsed;
        }
        options.sweeps = count;
        sweepsGiven = true;
      }
    } else if (argument == "--script" || argument == "--port") {
      if (i + 1 == arguments.size()) {
        parsed.error = argument + " needs a value";
        return parsed;
      }
      const std::string& value = arguments[++i];
      if (argument == "--script") {
        options.scriptPath = value;
      } else if (!ParsePortMapping(value, options)) {
        parsed.error = "--port " + value + ": expected COMn=PATH with n from 1 to 8";
        return parsed;
      }
    } else {
      parsed.error = "unknown argument '" + argument + "'";
      return parsed;
    }
  }
  if (options.fromMenu && options.headless) parsed.error = "--from-menu starts the window; it does not go with --headless";
  if (historyGiven && options.noHistory) parsed.error = "--history and --no-history do not go together";
  if (sweepsGiven && options.every.count() == 0) parsed.error = "--sweeps needs --every";
  return parsed;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " [--headless] [--script FILE] [--port COMn=PATH]... [--simulate] [--reconnect] [--from-menu] [--help] [--version]\n"
         "  or:  " + program + " --list-ports [--port COMn=PATH]...\n"
         "\n"
         "Options:\n"
         "  --headless          run without a window; commands come from --script FILE or standard input\n"
         "  --script FILE       the commands to run (with --headless)\n"
         "  --port COMn=PATH    the serial device that COMn (n = 1..8) opens; may be repeated\n"
         "  --simulate          start the built-in simulated device and map COM1 to it\n"
         "  --reconnect         reopen a port whose device went away as soon as the device is back\n"
         "                      (also \"Reconnect automatically\" in the window's context menu)\n"
         "  --list-ports        show which device each COM name opens, and whether you may open it\n"
         "  --from-menu         work in the folder Velnor of the documents folder, made if missing, as\n"
         "                      the desktop's menu entry does; otherwise the program works in the\n"
         "                      current directory\n"
         "  --help              show this text\n"
         "  --version           show the program's version\n"
         "\n"
         "Without --port, a serial device keeps the COM name it was first given (kept in\n"
         "$XDG_CONFIG_HOME/velnor/com-ports, by default ~/.config/velnor/com-ports); a device never\n"
         "seen before takes the lowest free name.\n"
         "\n"
         "In the window, the context menu (right click) has \"Save picture...\": the window's client\n"
         "area, as the program drew it, written to a PNG file (the picture `shot` writes headless);\n"
         "and \"History...\": the history view, a window of its own over the history\n"
         "(--history FILE, or the default one): its exchanges newest first, filters by\n"
         "sensor, outcome and time, the chosen frame, \"Compare with latest\", and the\n"
         "trend of a figure of the chosen sensors' frames.\n";
}
