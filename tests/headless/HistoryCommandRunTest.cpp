// `velnor history` as a script runs it: the real program on real SQLite files, the words it
// takes and refuses, and what its export writes.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "history/MadeHistory.h"
#include "platform/Utf8Text.h"
#include "support/HeadlessRun.h"

namespace fs = std::filesystem;

namespace {

class HistoryCommandRun : public HeadlessRun {
 protected:
  fs::path History() const { return root_ / "history.sqlite"; }

  // A history of two frames: one at the epoch, one at 2026-12-12T14:03:00Z.
  void MakeTwoFrames() {
    MadeHistory history(History().string());
    history.Add({{0, '0', "frame", RampFrame(4, 1)}, {1797084180000000000, '1', "frame", RampFrame(4, 9)}});
  }

  Outcome RunHistory(std::vector<std::string> words) {
    words.insert(words.begin(), {"history", "--history", History().string()});
    return Run(words);
  }

  // The CSV's rows after its header.
  static long DataLines(const std::string& csv) {
    return std::max<long>(0, std::count(csv.begin(), csv.end(), '\n') - 1);
  }
};

TEST_F(HistoryCommandRun, ExportTakesTheTimesAndWordsItShouldAndRefusesTheRest) {
  MakeTwoFrames();
  struct Case {
    std::vector<std::string> words;
    int status;
    long rows;  // rows exported, when the status is 0
  };
  const Case cases[] = {
      // Times from year 1000 to 9999, past the nanoseconds' 1677 to 2262.
      {{"export", "--until", "9999-12-31", "-"}, 0, 2},
      {{"export", "--since", "1000-01-01", "-"}, 0, 2},
      {{"export", "--since", "1000-01-01T00:00Z", "--until", "9999-12-31T23:59:59.999-12:00", "-"}, 0, 2},
      {{"export", "--since", "9999-12-31", "-"}, 0, 0},
      {{"export", "--until", "1000-01-01T00:00:00+14:00", "-"}, 0, 0},
      {{"export", "--since", "2026-12-12T15:03+01:00", "-"}, 0, 1},
      {{"export", "--until", "2026-12-12T14:03Z", "-"}, 0, 1},
      {{"export", "--since", "2024-02-29T00:00Z", "-"}, 0, 1},
      {{"export", "--since", "2026-12-12T14:03+0000", "-"}, 0, 1},
      {{"export", "--sensor", "1", "-"}, 0, 1},
      // A filter without its value.
      {{"export", "--sweep"}, 2, 0},
      {{"export", "--sensor"}, 2, 0},
      {{"export", "--since"}, 2, 0},
      {{"export", "--sensor", "1", "--until"}, 2, 0},
      {{"export", "--sweep", "-"}, 2, 0},
      // Dates and zones that cannot be.
      {{"export", "--since", "2026-02-31", "-"}, 2, 0},
      {{"export", "--since", "2025-02-29", "-"}, 2, 0},
      {{"export", "--until", "2026-04-31T10:00Z", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T14:03+99:99", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T14:03+24:00", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T14:03+01:60", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T14:03+01:", "-"}, 2, 0},
      {{"export", "--since", "0999-12-31", "-"}, 2, 0},
      {{"export", "--until", "10000-01-01", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T24:00Z", "-"}, 2, 0},
  };
  for (const Case& c : cases) {
    std::ostringstream words;
    for (const std::string& word : c.words) words << word << ' ';
    SCOPED_TRACE(words.str());
    const Outcome run = RunHistory(c.words);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(DataLines(run.out), c.rows) << run.out;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{}) << "no file is made";
  }
}

TEST_F(HistoryCommandRun, TextThatIsNotUtf8IsExportedAsReplacementCharacters) {
  {
    MadeHistory history(History().string());
    MadeExchange row{1797084180000000000, '0', "frame", RampFrame(4, 1)};
    row.device = "/dev/serial-\xFF\xFE,\xC3(";  // a path as the system named it, a comma in it
    history.Add({row});
  }
  const Outcome run = RunHistory({"export", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ValidUtf8(run.out), run.out) << "the CSV is UTF-8";
  EXPECT_NE(run.out.find(",\"/dev/serial-\xEF\xBF\xBD\xEF\xBF\xBD,\xEF\xBF\xBD(\","), std::string::npos) << run.out;
}

}  // namespace
