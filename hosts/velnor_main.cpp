// The program's entry: reads the command line, picks the host and runs the application.
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "ProgramIdentity.h"
#include "app/MainApp.h"
#include "app/Settings.h"
#include "history/HistoryCommits.h"
#include "history/HistoryFile.h"
#include "history/HistoryOptions.h"
#include "history/command/HistoryCommand.h"
#include "hosts/CommandLine.h"
#include "hosts/headless/HeadlessHost.h"
#include "hosts/headless/Script.h"
#include "hosts/headless/ScriptSource.h"
#include "hosts/lab/LabSession.h"
#include "hosts/qt/WindowEntry.h"
#include "platform/files/Files.h"
#include "platform/process/Clock.h"
#include "platform/process/ProcessSetup.h"
#include "platform/process/Utf8Text.h"
#include "platform/serial/SerialPortListing.h"
#include "platform/serial/SerialPortNames.h"
#include "platform/window/Runtime.h"
#include "platform/window/StopSignals.h"
#include "res/ProgramResourceProvider.h"
#include "res/ResourceLookup.h"
#include "sim/SimDevice.h"

namespace {

// The base name of the program file: the title of every message box.
std::string ProgramTitle(const char* argv0) {
  std::string name = argv0 ? argv0 : "velnor";
  if (const auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return name.empty() ? "velnor" : name;
}

int RunHeadless(const CommandLine& options, const std::string& title, const Settings& settings,
                const std::optional<LabSettings>& labSettings) {
  ScriptSource source = ReadScript(options.scriptPath, title);
  if (!source.text) {
    std::cerr << source.refusal << std::endl;
    return 2;
  }
  ParsedScript script = ParseScript(*source.text, *FindDialogTemplate(IDD_MAIN_DIALOG));
  if (!script.error.empty()) {
    std::cerr << "error: " << script.error << std::endl;
    return 2;
  }
  RealClock clock;
  HeadlessHost host(std::move(script.commands), std::cout, std::cerr, settings.repeat);
  Runtime runtime(host, clock, ProgramResources(), title);
  // The broker's state, once per change between connected and not; rows the history's limit
  // took from the outbox, as they go.
  std::optional<bool> connected;
  std::int64_t dropped = 0;
  CMainApp app(settings);
  LabSession lab(labSettings, app, [&connected, &dropped](const LabState& state) {
    if (state.droppedUnsent > dropped) {
      std::cout << "mqtt: " << LabDroppedText(state.droppedUnsent - dropped) << std::endl;
      dropped = state.droppedUnsent;
    }
    if (connected == state.connected) return;
    connected = state.connected;
    std::cout << "mqtt: " << ValidUtf8(LabStateText(state)) << std::endl;
  });
  AfxWinMain(app);
  return host.ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
  if (!PrepareProcess()) return 1;
  // Before any thread starts, so that every thread leaves the signals to the one that takes them.
  WatchStopSignals();
  const std::string title = ProgramTitle(argc > 0 ? argv[0] : nullptr);
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::cerr << title << ": " << parsed.error << std::endl;
    return 2;
  }
  const CommandLine& options = parsed.options;
  // What is printed and ends the program: status 4, as for a headless run, when standard
  // output cannot take it.
  if (options.help || options.version) {
    if (options.help)
      std::cout << UsageText(title);
    else
      std::cout << title << " " << kVelnorVersion << '\n';
    std::cout.flush();
    return std::cout ? 0 : 4;
  }
  if (options.historyCommand) return RunHistoryCommand(options.historyArguments, title, std::cerr);
  // The window's display first: a start that ends for want of one makes no folder.
  const bool window = !options.headless && !options.listPorts;
  if (window) {
    std::string reason;
    if (!PrepareWindow(&reason)) {
      std::cerr << title << ": " << reason << std::endl;
      return 2;
    }
  }
  // The one place the command line becomes the program's settings.
  Settings settings;
  settings.history.keep = !options.noHistory;
  settings.history.path = options.historyPath;
  settings.history.limitBytes = options.historyLimit;
  settings.history.version = kVelnorVersion;
  settings.repeat = RepeatPlan{options.every, options.sweeps};
  settings.ports.reconnect = options.reconnect;
  if (options.fromMenu) {
    std::string reason;
    if (!EnterMenuFolder(&reason)) {
      std::cerr << title << ": " << reason << std::endl;
      return 1;
    }
  }
  settings.names = std::make_shared<SerialPortNames>(SerialPortNames::HostRoots());
  SerialPortNames& names = *settings.names;
  names.SetReport([title](const std::string& line) { std::cerr << title << ": " << line << std::endl; });
  for (const auto& [number, path] : options.ports) names.Assign(number, path);
  if (options.listPorts) {
    for (const std::string& line : PortListing(names)) std::cout << line << '\n';
    std::cout.flush();
    return std::cout ? 0 : 4;
  }
  std::optional<LabSettings> labSettings;
  if (options.lab) {
    LabOptions lab = *options.lab;
    if (!lab.broker.user.empty()) {
      const std::string path = MqttPasswordPath();
      PasswordFile file = ReadPasswordFile(path);
      if (!file.error.empty()) {
        std::cerr << title << ": --mqtt: the password file " << file.error << std::endl;
        return 2;
      }
      lab.password = std::move(file.password);
    }
    // The lab publishes the history the program keeps.
    // The lab hears at once what the dialog's writer commits.
    settings.history.commits = std::make_shared<HistoryCommits>();
    labSettings = LabSettings{
        lab, options.historyPath.empty() ? DefaultHistoryPath() : options.historyPath, {}, settings.history.commits};
  }
  std::unique_ptr<SimDevice> simulator;
  if (options.simulate) {
    std::string reason;
    SimOptions device;
    device.keepSent = false;
    simulator = SimDevice::Start(device, &reason);
    if (!simulator) {
      std::cerr << title << ": --simulate: " << reason << std::endl;
      return 1;
    }
    if (!options.ports.contains(1)) names.Assign(1, simulator->DevicePath());
  }
  return options.headless ? RunHeadless(options, title, settings, labSettings)
                          : RunWindow(argc, argv, title, settings, labSettings);
}
