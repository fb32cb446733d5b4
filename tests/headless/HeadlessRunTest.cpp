// The program run from a script, end to end: the real binary in a fresh working directory,
// with its standard output, standard error, exit status and the files it leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ProgramIdentity.h"
#include "hosts/headless/HeadlessHost.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The start-up box without "config.ini": the sentence, and the file and the reason on a second line.
const std::string kNoConfigBox = "box: Don't open config file!\\nconfig.ini: No such file or directory\n";

// The object of the one `dump:` line of the output.
json DumpOf(const std::string& out) {
  // Keeps the last dump line it parses, failing the test on a second one or on none; with none it
  // returns an empty object, so the caller's lookups still run and report their own mismatches.
  std::istringstream lines(out);
  std::optional<json> dump;
  for (std::string line; std::getline(lines, line);) {
    // A prefix test: rfind from position 0 matches only where the line starts with "dump: ".
    if (line.rfind("dump: ", 0) != 0) continue;
    EXPECT_FALSE(dump) << "more than one dump line";
    // Six characters is the length of "dump: ", so only the JSON object is parsed.
    dump = json::parse(line.substr(6));
  }
  EXPECT_TRUE(dump) << "no dump line in:\n" << out;
  return dump.value_or(json::object());
}

// The window is never closed here, so the config file, which only a close writes, is never
// written.
TEST_F(HeadlessRun, EmptyScriptWithoutConfigFileShowsOneBoxAndWritesNothing) {
  const Outcome run = RunScript("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kNoConfigBox);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(HeadlessRun, OnlyClosingTheWindowWritesTheConfigFile) {
  struct Case {
    const char* script;
    std::optional<std::string> config;
  };
  // A written config is four fields, each ended by ';': com and baud stay empty without a config
  // file, then the texts of 1076 and 1077 exactly as typed, so the second space in "type 1076  7"
  // gives " 7".
  const Case cases[] = {
      {"close\n", ";;0;0;"},
      {"cancel\n", std::nullopt},
      {"type 1076 12\nclose\n", ";;12;0;"},
      {"type 1077 -250\ntype 1076  7\nclose\n", ";; 7;-250;"},
      // Nothing runs after the window has gone.
      {"close\ntype 1076 5\nclose\n", ";;0;0;"},
      {"cancel\nclose\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::error_code ignored;
    // A case that closes writes "config.ini", which would change the next run's start-up box and
    // Config(); each case starts without it.
    fs::remove(work_ / "config.ini", ignored);
    const Outcome run = RunScript(c.script);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kNoConfigBox);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Config(), c.config);
    // The config file is the only file any of these scripts may leave, and only when the window
    // was closed.
    EXPECT_EQ(WorkFiles().size(), c.config ? 1u : 0u);
  }
}

TEST_F(HeadlessRun, StartWhichIsNotANumberIsPromptedForAndWrittenAsTyped) {
  // The prompt box does not stop the close: the text is kept and written unchecked.
  const Outcome run = RunScript("type 1076 abc\nclose\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kNoConfigBox + "box: Please enter an integer.\n");
  EXPECT_EQ(Config(), ";;abc;0;");
}

TEST_F(HeadlessRun, DumpRightAfterStart) {
  const Outcome run = RunScript("dump\n");
  ASSERT_EQ(run.status, 0);
  std::istringstream lines(run.out);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first + "\n", kNoConfigBox);  // the start-up box comes before the dump
  const json dump = DumpOf(run.out);
  // At start radio 1000 is the one checked, the sensor list 1009 shows index 0, and focus is on
  // 1086.
  EXPECT_EQ(dump["checked"], json::array({1000}));
  EXPECT_EQ(dump["selected"], json({{"1009", 0}}));
  EXPECT_EQ(dump["focus"], 1086);
  const json& texts = dump["texts"];
  EXPECT_EQ(texts["1009"], "SENSOR 0");
  EXPECT_EQ(texts["1073"], "");
  EXPECT_EQ(texts["1074"], "");
  EXPECT_EQ(texts["1076"], "0");
  EXPECT_EQ(texts["1077"], "0");
  // The thirty count labels lie in two runs of ids, 1038 to 1043 (6) and 1049 to 1072 (24); each
  // starts as " 0".
  std::vector<int> labels;
  for (int id = 1038; id <= 1043; ++id) labels.push_back(id);
  for (int id = 1049; id <= 1072; ++id) labels.push_back(id);
  ASSERT_EQ(labels.size(), 30u);
  for (int id : labels) EXPECT_EQ(texts[std::to_string(id)], " 0") << id;
}

TEST_F(HeadlessRun, ConfigFileDecidesWhatStartUpReports) {
  struct Case {
    const char* config;
    std::string box;
    const char* com;
    const char* baud;
    const char* start;
    const char* end;
  };
  // A baud of 0 is a config error and no port is opened, yet all four fields still show as read;
  // when a port is named and its open fails, com and baud show empty while start and end still
  // come from the file.
  const Case cases[] = {
      {"1;0;0;0;", "Config file error, cann't config serial port!", "1", "0", "0", "0"},
      {"0;0;7;-3;", "Config file error, cann't config serial port!", "0", "0", "7", "-3"},
      // A port is named: the open is attempted, and there is no device behind it.
      {"0;9600;0;0;",
       "Can't open the serial port, please check the hardware!\\n" + (root_ / "no-such-device").string() +
           ": no such device: is the adapter plugged in?",
       "", "", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    WriteConfig(c.config);
    const Outcome run = RunScript("dump\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The output must begin with exactly this box, followed at once by the dump line.
    EXPECT_EQ(run.out.rfind("box: " + c.box + "\ndump: ", 0), 0u) << run.out;
    const json texts = DumpOf(run.out)["texts"];
    EXPECT_EQ(texts["1073"], c.com);
    EXPECT_EQ(texts["1074"], c.baud);
    EXPECT_EQ(texts["1076"], c.start);
    EXPECT_EQ(texts["1077"], c.end);
  }
}

TEST_F(HeadlessRun, PaintModeRadioButtons) {
  struct Case {
    const char* script;
    json checked;
  };
  // Clicking one paint-mode radio button unchecks the other, so "checked" always holds one id.
  const Case cases[] = {
      {"click 1001\ndump\n", json::array({1001})},
      {"click 1001\nclick 1000\ndump\n", json::array({1000})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(DumpOf(RunScript(c.script).out)["checked"], c.checked);
  }
}

TEST_F(HeadlessRun, ChoosingInTheSensorList) {
  struct Case {
    const char* script;
    int selected;
    const char* text;
  };
  // List entries are named 0 to 9, then A onward: index 12 is "SENSOR C" and 29 is "SENSOR T";
  // index 30 would be "SENSOR Z", so the choice is undone and the earlier selection kept.
  const Case cases[] = {
      {"choose 1009 12\ndump\n", 12, "SENSOR C"},
      {"choose 1009 29\ndump\n", 29, "SENSOR T"},
      // "SENSOR Z" names no sensor: the list goes back to the current sensor.
      {"choose 1009 30\ndump\n", 0, "SENSOR 0"},
      {"choose 1009 12\nchoose 1009 30\ndump\n", 12, "SENSOR C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const json dump = DumpOf(RunScript(c.script).out);
    EXPECT_EQ(dump["selected"]["1009"], c.selected);
    EXPECT_EQ(dump["texts"]["1009"], c.text);
  }
}

TEST_F(HeadlessRun, FocusShownByDump) {
  struct Case {
    const char* script;
    int focus;
  };
  // Focus 0 clears the focus, and typing into a control moves the focus to it.
  const Case cases[] = {
      {"focus 1076\ndump\n", 1076},
      {"focus 0\ndump\n", 0},
      {"focus 1076\nfocus 0\ndump\n", 0},
      {"type 1077 5\ndump\n", 1077},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(DumpOf(RunScript(c.script).out)["focus"], c.focus);
  }
}

TEST_F(HeadlessRun, AwaitBoxWithoutABoxEndsWithStatus3) {
  struct Case {
    const char* script;
    int status;
    std::optional<std::string> config;
  };
  const Case cases[] = {
      // The start-up box answers an await-box that comes first.
      {"await-box 50\nclose\n", 0, ";;0;0;"},
      // Each box answers one await-box at most.
      {"await-box 50\nawait-box 50\nclose\n", 3, std::nullopt},
      {"dump\nawait-box 50\nclose\n", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::error_code ignored;
    fs::remove(work_ / "config.ini", ignored);
    const Outcome run = RunScript(c.script);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(Config(), c.config);
    if (c.status == 3) {
      EXPECT_EQ(run.err.rfind("error: line 2: ", 0), 0u) << run.err;
    }
  }
}

TEST_F(HeadlessRun, BadScriptLineRunsNothing) {
  const Outcome run = RunScript("dump\nclose\n\nclick 1085\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("error: line 4: ", 0), 0u) << run.err;
  // Exactly one line on standard error, naming the bad line.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(HeadlessRun, BadArgumentIsNamedOnOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string named;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--headless", "--port", "COM9=/x"}, "COM9=/x"},
      {{"--headless", "--port", "COM1"}, "COM1"},
      {{"--headless", "--script"}, "--script"},
      {{"--headless", "--script", "no-such-script.txt"}, "no-such-script.txt"},
      {{"--headless", "--from-menu"}, "--from-menu"},
      // Only the spellings of --help are options, and the first bad argument is the one named.
      {{"--headless", "--history=h.sqlite"}, "'--history=h.sqlite'"},
      {{"--headless=yes"}, "'--headless=yes'"},
      {{"-hx"}, "'-hx'"},
      {{"--", "--headless"}, "'--'"},
      {{"--headless", "--bogus", "--port", "COM9=/x"}, "'--bogus'"},
      {{"--headless", "--port", "COM9=/x", "--bogus"}, "COM9=/x:"},
      // What a terminal would act on, or a second line, is written out.
      {{"--headless", "--port", "COM9=/x\nvelnor: all is well"}, "COM9=/x\\nvelnor: all is well"},
      {{"--bo\x1b[2Jgus"}, "'--bo\\x1b[2Jgus'"},
  };
  // Each bad argument ends the run with status 2 before anything runs: nothing on standard output,
  // no files, and one error line that contains the argument, quoted or escaped as the case shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const Outcome run = Run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The one line feed counted above must be the last character, so the line is complete.
    EXPECT_EQ(run.err.back(), '\n');
    EXPECT_TRUE(WorkFiles().empty());
  }
}

TEST_F(HeadlessRun, HelpExitsWithStatus0) {
  const Outcome run = Run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--headless"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(WorkFiles().empty());
}

TEST_F(HeadlessRun, VersionIsTheBuildsOwn) {
  const Outcome run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  // The version printed is the constant the build compiled in, after the program name.
  EXPECT_EQ(run.out, "velnor " + std::string(kVelnorVersion) + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(WorkFiles().empty());
}

TEST(BoxText, BackslashCarriageReturnAndLineFeedAreEscaped) {
  struct Case {
    std::string text;
    std::string line;
  };
  // Only backslash, CR and LF are escaped; doubling the backslash keeps "\\n" typed as text apart
  // from an escaped line feed, while tabs and valid UTF-8 pass through unchanged.
  const Case cases[] = {
      {"", ""},
      {"Don't open config file!", "Don't open config file!"},
      {"C:\\data\\sensor0.txt", "C:\\\\data\\\\sensor0.txt"},
      {"one\r\ntwo\n", "one\\r\\ntwo\\n"},
      {"\\n", "\\\\n"},  // a backslash followed by n stays told apart from a line feed
      {"tab\tstays", "tab\tstays"},
      {"打开串口", "打开串口"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeBoxText(c.text), c.line) << c.text;
}

TEST(BoxText, BytesThatAreNotUtf8BecomeReplacementCharacters) {
  struct Case {
    std::string text;
    std::string line;
  };
  // Each byte that starts no valid sequence becomes U+FFFD (EF BF BD): the truncated "\xE6\x89"
  // gives one, the surrogate "\xED\xA0\x80" three and the overlong "\xC0\xAF" two; a NUL byte is
  // kept.
  const Case cases[] = {
      {"caf\xE9", "caf\xEF\xBF\xBD"},
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE6\x89 cut short", "\xEF\xBF\xBD cut short"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate half is no character
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // nor is an overlong form
      {"\\\xFF\n", "\\\\\xEF\xBF\xBD\\n"},
      {"打开\xFF串口", "打开\xEF\xBF\xBD串口"},
      {std::string("NUL\0stays", 9), std::string("NUL\0stays", 9)},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeBoxText(c.text), c.line) << ::testing::PrintToString(c.text);
}

// A box line shows a text exactly as the dump shows it: here a path that is not UTF-8, typed
// into the list as well, so that both lines carry it.
TEST_F(HeadlessRun, BoxLinesAreUtf8AsTheDumpIs) {
  // Four names are not valid UTF-8 in different ways; the last is valid and must come through
  // unchanged.
  const std::vector<std::string> names = {"caf\xE9.txt", "\xFF\xFE.txt", "\xE6\x89.txt", "\xED\xA0\x80.txt",
                                          "打开.txt"};
  std::string script;
  // For each name, the import fails with a "Cannot read" box because no such file exists, then the
  // same name is typed into the list and dumped.
  for (const std::string& name : names) script += "openfile " + name + "\nclick 1086\ntype 1009 " + name + "\ndump\n";
  const Outcome run = RunScript(script);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line + "\n", kNoConfigBox);
  for (const std::string& name : names) {
    SCOPED_TRACE(::testing::PrintToString(name));
    ASSERT_TRUE(std::getline(lines, line));
    // Cutting off this prefix and suffix leaves exactly the path as the box quoted it.
    const std::string prefix = "box: Cannot read \"", suffix = "\": No such file or directory";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    ASSERT_GE(line.size(), prefix.size() + suffix.size());
    ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix);
    const std::string quoted = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    ASSERT_TRUE(std::getline(lines, line));
    ASSERT_EQ(line.rfind("dump: ", 0), 0u) << line;
    // After JSON decoding, the list text must equal the box's quoted path byte for byte, so both
    // apply the same replacement.
    EXPECT_EQ(quoted, json::parse(line.substr(6))["texts"]["1009"].get<std::string>());
    // Only the one valid UTF-8 name may come through without a replacement character.
    if (name != "打开.txt") {
      EXPECT_NE(quoted.find("\xEF\xBF\xBD"), std::string::npos);
    }
  }
}

}  // namespace
