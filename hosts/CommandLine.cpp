#include "hosts/CommandLine.h"

#include <optional>
#include <string_view>

#include "platform/ComName.h"
#include "platform/TerminalText.h"

namespace {

// "COMn=PATH" with n = 1..8 and a path that is not empty.
bool ParsePortMapping(const std::string& text, CommandLine& options) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals + 1 == text.size()) return false;
  const std::optional<ComName> com = ComName::Parse(std::string_view(text).substr(0, equals));
  if (!com) return false;
  options.ports[com->Number()] = text.substr(equals + 1);
  return true;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  CommandLine& options = parsed.options;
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
    } else if (argument == "--script" || argument == "--port") {
      if (i + 1 == arguments.size()) {
        parsed.error = argument + " needs a value";
        return parsed;
      }
      const std::string& value = arguments[++i];
      if (argument == "--script") {
        options.scriptPath = value;
      } else if (!ParsePortMapping(value, options)) {
        parsed.error = "--port " + TerminalText(value) + ": expected COMn=PATH with n from 1 to 8";
        return parsed;
      }
    } else {
      parsed.error = "unknown argument '" + TerminalText(argument) + "'";
      return parsed;
    }
  }
  if (options.fromMenu && options.headless) parsed.error = "--from-menu starts the window; it does not go with --headless";
  return parsed;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " [--headless] [--script FILE] [--port COMn=PATH]... [--simulate] [--reconnect] [--from-menu] [--help] [--version]\n"
         "  or:  " + program + " --list-ports [--port COMn=PATH]...\n"
         "\n"
         "Options:\n"
         "  --headless          run without a window; commands come from --script FILE or standard input\n"
         "  --script FILE       the commands to run (with --headless): at most 1 MiB, each line at\n"
         "                      most 4096 bytes; a FIFO must be opened for writing within 5 s\n"
         "  --port COMn=PATH    the serial device that COMn (n = 1..8) opens; may be repeated\n"
         "  --simulate          start the built-in simulated device and map COM1 to it\n"
         "  --reconnect         reopen a port whose device went away as soon as the device is back\n"
         "                      (also \"Reconnect automatically\" in the window's context menu)\n"
         "  --list-ports        show which device each COM name opens, and whether you may open it\n"
         "  --from-menu         work in the folder Velnor of the documents folder ($XDG_DOCUMENTS_DIR,\n"
         "                      or as the user's folders say, or ~/Documents), made if missing, as\n"
         "                      the desktop's menu entry does; otherwise the program works in the\n"
         "                      current directory\n"
         "  --help              show this text\n"
         "  --version           show the program's version\n"
         "\n"
         "Without --port, a serial device keeps the COM name it was first given (kept in\n"
         "$XDG_CONFIG_HOME/velnor/com-ports, by default ~/.config/velnor/com-ports); a device never\n"
         "seen before takes the lowest free name or, when all eight are held, the name of the device\n"
         "absent longest (not seen plugged in for the longest time). --port and --simulate give a\n"
         "name another device for the run only: the device that holds it keeps it.\n"
         "\n"
         "In the window, the context menu (right click) has \"Save picture...\": the window's client\n"
         "area, as the program drew it, written to a PNG file (the picture `shot` writes headless).\n"
         "A click on the plot sets cursor A, a shift-click cursor B, and the left and right arrow keys\n"
         "move one; \"Clear cursors\" in the context menu takes them away.\n";
}
