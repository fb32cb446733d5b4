// The command line read by a table: the first fault in the order of the arguments, values taken
// as they come, only the table's spellings, and the options' lines of --help.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/ArgumentParser.h"

namespace {

// A flag, an option that keeps what it is given, and one that refuses "bad".
struct Given {
  bool flag = false;
  std::vector<std::string> kept;
  std::vector<std::string> checked;
};

std::vector<ArgumentOption> Table(Given& given) {
  return {
      {"--flag", "", "a flag", SetsFlag(given.flag), "-f"},
      {"--keep", "VALUE", "keeps VALUE,\nwhatever it is",
       [&given](const std::string& value) {
         given.kept.push_back(value);
         return std::string();
       }},
      {"--a-long-option-name", "CHECKED", "refuses bad",
       Expecting("--a-long-option-name", "good",
                 [&given](const std::string& value) {
                   if (value == "bad") return false;
                   given.checked.push_back(value);
                   return true;
                 })},
  };
}

TEST(ArgumentParser, TakesEveryArgumentInItsOrder) {
  Given given;
  const std::vector<std::string> arguments = {"--keep", "--flag", "-f", "--keep", "",          "--a-long-option-name",
                                              "-1",     "--keep", "-x", "--keep", "--keep=two"};
  ASSERT_EQ(ParseArguments(Table(given), arguments), "");
  EXPECT_TRUE(given.flag);
  EXPECT_EQ(given.kept, (std::vector<std::string>{"--flag", "", "-x", "--keep=two"}));
  EXPECT_EQ(given.checked, std::vector<std::string>{"-1"});

  Given none;
  EXPECT_EQ(ParseArguments(Table(none), {}), "");
  EXPECT_FALSE(none.flag);
}

TEST(ArgumentParser, NamesTheFirstFault) {
  struct Case {
    std::vector<std::string> arguments;
    std::string fault;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"--flag", "--keep"}, "--keep needs a value"},
      {{"--a-long-option-name", "bad"}, "--a-long-option-name bad: expected good"},
      // The first in the order of the arguments, whichever its kind.
      {{"--bogus", "--a-long-option-name", "bad"}, "unknown argument '--bogus'"},
      {{"--a-long-option-name", "bad", "--bogus"}, "--a-long-option-name bad: expected good"},
      {{"-x", "--keep"}, "unknown argument '-x'"},
      {{"--keep=one", "--a-long-option-name", "bad"}, "unknown argument '--keep=one'"},
      {{"--a-long-option-name", "bad", "--keep=one"}, "--a-long-option-name bad: expected good"},
      // Spellings that CLI11 would read, outside the table.
      {{"--flag=1"}, "unknown argument '--flag=1'"},
      {{"-fx"}, "unknown argument '-fx'"},
      {{"--", "--flag"}, "unknown argument '--'"},
      {{"-"}, "unknown argument '-'"},
      {{"value"}, "unknown argument 'value'"},
      {{"--FLAG"}, "unknown argument '--FLAG'"},
      {{"---flag"}, "unknown argument '---flag'"},
      // What a terminal would act on is written out.
      {{"--bo\x1b[2Jgus\n"}, "unknown argument '--bo\\x1b[2Jgus\\n'"},
  };
  for (const Case& c : cases) {
    Given given;
    EXPECT_EQ(ParseArguments(Table(given), c.arguments), c.fault) << c.arguments.front();
  }
}

TEST(ArgumentParser, ListsTheOptionsInColumns) {
  Given given;
  EXPECT_EQ(OptionsHelp(Table(given), 18),
            "  --flag          a flag\n"
            "  --keep VALUE    keeps VALUE,\n"
            "                  whatever it is\n"
            "  --a-long-option-name CHECKED  refuses bad\n");
  EXPECT_EQ(OptionsSynopsis(Table(given)), "[--flag] [--keep VALUE] [--a-long-option-name CHECKED]");
}

}  // namespace
