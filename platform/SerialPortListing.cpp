/*
 * Turns each entry of SerialPortNames::Mapping into one printed line: the COM name, then the path
 * and device description for a plugged-in host port, the path and its resolved target for a
 * command-line port, or the remembered identity of an absent device. Each present port also gets
 * an access note from SerialAccessProblem.
 */
#include "platform/SerialPortListing.h"

#include <filesystem>

#include "platform/SerialPort.h"

namespace {

std::string Describe(const HostPort& port) {
  std::string text = port.byId.empty() ? "-" : std::filesystem::path(port.byId).filename().string();
  // Fields join with single blanks and the product is quoted: driver "d", id "v:p", product "P"
  // give d v:p "P", set two blanks after the by-id name or "-".
  std::string what = port.driver;
  if (!port.usbId.empty()) what += (what.empty() ? "" : " ") + port.usbId;
  if (!port.product.empty()) what += (what.empty() ? "\"" : " \"") + port.product + "\"";
  if (!what.empty()) text += "  " + what;
  return text;
}

std::string Access(const std::string& path) {
  const std::string problem = SerialAccessProblem(path);
  return problem.empty() ? "can open" : "cannot open: " + problem;
}

}  // namespace

std::vector<std::string> PortListing(SerialPortNames& names) {
  std::vector<std::string> lines;
  for (const SerialPortNames::Entry& entry : names.Mapping()) {
    std::string line = "COM" + std::to_string(entry.number) + "  ";
    if (entry.fromCommandLine) {
      std::error_code error;
      const auto target = std::filesystem::canonical(entry.path, error);
      line += entry.path;
      // The resolved target is added only when resolving succeeds and yields a different path.
      if (!error && target != entry.path) line += " -> " + target.string();
      line += "  --port  " + Access(entry.path);
    } else if (entry.port) {
      line += entry.path + "  " + Describe(*entry.port) + "  " + Access(entry.path);
    } else {
      line += "not plugged in  (" + entry.absentIdentity + ")";
    }
    lines.push_back(std::move(line));
  }
  if (lines.empty()) lines.push_back("no serial ports found; name one with --port COMn=PATH");
  return lines;
}
