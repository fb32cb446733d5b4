// The vocabulary's spellings, as the command line and the lab take them: every row of the
// tables in Spellings.h, through the vocabulary itself and through each reader that uses it.
#include <gtest/gtest.h>

#include <string>

#include "history/command/HistoryArguments.h"
#include "lab/LabMessages.h"
#include "tests/vocabulary/Spellings.h"
#include "vocabulary/ComName.h"
#include "vocabulary/Sensor.h"
#include "vocabulary/TimeText.h"
#include "vocabulary/Words.h"

namespace {

using namespace spellings;

// What `velnor history export --since TEXT -` makes of a time: its bound, or nullopt when the
// command line refuses it.
std::optional<std::int64_t> CommandLineTime(std::string_view text) {
  // Only the --since value varies, so a refusal can come from it alone.
  const ParsedHistoryArguments parsed = ParseHistoryArguments({"export", "--since", std::string(text), "-"});
  // A non-empty error means the command line refused the whole line.
  if (!parsed.error.empty()) return std::nullopt;
  return parsed.arguments.filter.sinceNs;
}

// Three cases by row: a refused row must yield nothing, a kLocal row only something, any other row
// exactly its figure.
void ExpectTime(const TimeSpelling& row, const std::optional<std::int64_t>& got, const char* reader) {
  if (!row.ns) {
    // gtest builds the message only when the check fails, that is when `got` holds a value, so
    // `*got` is read only then.
    EXPECT_FALSE(got) << reader << " takes \"" << row.text << "\" as " << *got;
  } else if (*row.ns == kLocal) {
    // A local time's figure depends on the zone the test runs in, so only acceptance is checked.
    EXPECT_TRUE(got) << reader << " refuses \"" << row.text << "\"";
  } else {
    EXPECT_EQ(got, row.ns) << reader << ": \"" << row.text << "\"";
  }
}

// Each row goes through the vocabulary's parser and the command line, which must agree on both
// acceptance and figure.
TEST(Spellings, IsoTimes) {
  for (const TimeSpelling& row : kTimes) {
    ExpectTime(row, ParseIsoTime(row.text), "the vocabulary");
    ExpectTime(row, CommandLineTime(row.text), "the command line");
  }
  // Without a zone, the same moment with a blank or a "T", with or without seconds.
  EXPECT_EQ(ParseIsoTime("2026-12-12T14:03"), ParseIsoTime("2026-12-12 14:03:00"));
  // A bare date reads as local midnight of that day.
  EXPECT_EQ(ParseIsoTime("2026-12-12T00:00"), ParseIsoTime("2026-12-12"));
}

TEST(Spellings, TimesWrittenAreTimesRead) {
  // Round trips: a fraction, the epoch, and one millisecond before it, each through UTC and local
  // text.
  for (const std::int64_t ns : {kAt + 120'000'000, std::int64_t{0}, std::int64_t{-1'000'000}}) {
    EXPECT_EQ(ParseIsoTime(UtcText(ns)), ns) << UtcText(ns);
    EXPECT_EQ(ParseIsoTime(LocalText(ns)), ns) << LocalText(ns) << ": local time, read back as local time";
  }
  // 120'999'999 shows as .120: the digits past milliseconds are dropped, not rounded up to .121.
  EXPECT_EQ(UtcText(kAt + 120'999'999), "2026-12-12T14:03:00.120Z") << "milliseconds truncated";
  // One nanosecond before the epoch shows the previous second's .999, so negatives go down to the
  // earlier millisecond rather than toward zero.
  EXPECT_EQ(UtcText(-1), "1969-12-31T23:59:59.999Z");
  // Local text has a blank for the T, millisecond digits and no zone, 23 characters.
  EXPECT_EQ(LocalText(kAt).size(), std::string("2026-12-12 14:03:00.000").size());
  // Characters 11 to 18 of the local text are its HH:MM:SS.
  EXPECT_EQ(LocalClockText(kAt), LocalText(kAt).substr(11, 8));
}

TEST(Spellings, Sensors) {
  for (const SensorSpelling& row : kSensors) {
    EXPECT_EQ(SensorFromText(row.text), row.sensor) << '"' << row.text << '"';
    // The command line only takes or refuses the sensor; its index is checked through the
    // vocabulary above.
    const ParsedHistoryArguments parsed = ParseHistoryArguments({"export", "--sensor", std::string(row.text), "-"});
    EXPECT_EQ(parsed.error.empty(), row.sensor >= 0) << "the command line: \"" << row.text << '"';
    const auto request = ParseRequest("bench", "velnor/bench/COM1/request", std::string(row.text));
    // The lab's request carries the sensor as the payload; a refused payload must give no request
    // at all.
    EXPECT_EQ(request ? request->sensor : -1, row.sensor) << "the lab: \"" << row.text << '"';
  }
  // Every sensor index must survive a round trip through its character.
  for (int s = 0; s < kSensorCount; ++s) {
    EXPECT_EQ(SensorFromChar(SensorChar(s)), s);
    EXPECT_EQ(SensorText(SensorChar(s)), std::string(1, SensorChar(s)));
  }
  // A character outside the sensor range reads back as "?".
  EXPECT_EQ(SensorText('U'), "?") << "a character no sensor has is never stored as one";
}

TEST(Spellings, ComNames) {
  for (const ComSpelling& row : kComNames) {
    const auto name = ComName::Parse(row.text);
    EXPECT_EQ(name ? name->Number() : 0, row.number) << '"' << row.text << '"';
    if (name) EXPECT_EQ(name->Text(), row.text);
    if (name) EXPECT_EQ(name->TextView(), row.text);
    // The port name sits in the topic's third segment; a refused name must give no request.
    const auto request = ParseRequest("bench", "velnor/bench/" + std::string(row.text) + "/request", "sweep");
    EXPECT_EQ(request ? request->port : 0, row.number) << "the lab: \"" << row.text << '"';
  }
}

TEST(Spellings, OutcomeAndTriggerWords) {
  for (std::size_t i = 0; i < kTriggers.size(); ++i) EXPECT_EQ(TriggerText(static_cast<Trigger>(i)), kTriggers[i]);
  for (std::size_t i = 0; i < kExchangeOutcomes.size(); ++i)
    EXPECT_EQ(OutcomeText(static_cast<ExchangeOutcome>(i)), kExchangeOutcomes[i]);
  for (std::size_t i = 0; i < kSweepOutcomes.size(); ++i)
    EXPECT_EQ(OutcomeText(static_cast<SweepOutcome>(i)), kSweepOutcomes[i]);
  // ASSERT stops here when the sizes differ, so the next loop never indexes past the filter list's
  // end.
  ASSERT_EQ(ExchangeOutcomes().size(), kExchangeOutcomes.size()) << "the window's filter lists every outcome";
  for (std::size_t i = 0; i < kExchangeOutcomes.size(); ++i) EXPECT_EQ(ExchangeOutcomes()[i], kExchangeOutcomes[i]);
}

}  // namespace
