// The topics and payloads of the lab's messages, and the requests it takes.
#include <gtest/gtest.h>

#include "lab/LabMessages.h"
#include "vocabulary/TimeText.h"

namespace {

// Nanoseconds since the Unix epoch, 120 ms past the second.
constexpr std::int64_t kAt = 1'797'084'180'120'000'000;  // 2026-12-12T14:03:00.120Z

// Digits below a millisecond are cut off, not rounded, so kAt + 999'999 still prints .120. Times
// before the epoch round down: -1 ns is the last millisecond of the previous day.
TEST(LabMessages, TimesAreUtcWithMilliseconds) {
  EXPECT_EQ(UtcText(kAt), "2026-12-12T14:03:00.120Z");
  EXPECT_EQ(UtcText(kAt + 999'999), "2026-12-12T14:03:00.120Z");
  EXPECT_EQ(UtcText(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(UtcText(-1), "1969-12-31T23:59:59.999Z");
}

// Frame bytes print as two lowercase hex digits each (0x0A as 0a), and stored is 12 ms after
// requested. The port goes into the topic, not the payload.
TEST(LabMessages, AnExchangeAsTheContractWritesIt) {
  ExchangeRow row;
  row.id = 123;
  row.port = "COM1";
  row.device = "usb:0403:6001:A1B2";
  row.sensor = '5';
  row.trigger = "sweep";
  row.requestedNs = kAt;
  row.storedNs = kAt + 12'000'000;
  row.sweep = 7;
  row.outcome = "frame";
  row.frame = {0x8e, 0x88, 0x83, 0x0A};
  EXPECT_EQ(
      ExchangePayload(row),
      R"({"id":123,"requested":"2026-12-12T14:03:00.120Z","stored":"2026-12-12T14:03:00.132Z",)"
      R"("device":"usb:0403:6001:A1B2","sensor":"5","trigger":"sweep","sweep":7,"outcome":"frame","frame":"8e88830a"})");
  EXPECT_EQ(ExchangeTopic("bench-1", "COM1"), "velnor/bench-1/COM1/exchange");
}

// A missing stored time, sweep or frame is written as null rather than left out.
TEST(LabMessages, WhatAnExchangeLacksIsNull) {
  ExchangeRow row;
  row.id = 9;
  row.port = "COM2";
  row.device = "tty:ttyS0";
  row.sensor = 'T';
  row.trigger = "button";
  row.requestedNs = kAt;
  row.outcome = "timeout";
  EXPECT_EQ(ExchangePayload(row),
            R"({"id":9,"requested":"2026-12-12T14:03:00.120Z","stored":null,"device":"tty:ttyS0","sensor":"T",)"
            R"("trigger":"button","sweep":null,"outcome":"timeout","frame":null})");
}

TEST(LabMessages, ASweep) {
  // The fields run id, port, started, ended, outcome, frames; ended is 1.5 s after started, hence
  // .620.
  LabSweep row{7, "COM1", kAt, kAt + 1'500'000'000, "complete", 30};
  EXPECT_EQ(
      SweepPayload(row),
      R"({"id":7,"started":"2026-12-12T14:03:00.120Z","ended":"2026-12-12T14:03:01.620Z","outcome":"complete","frames":30})");
  EXPECT_EQ(SweepTopic("b", "COM3"), "velnor/b/COM3/sweep");
  EXPECT_EQ(StatusTopic("b"), "velnor/b/status");
}

TEST(LabMessages, RequestsAreOneSensorOrSweepOnOnePort) {
  struct Case {
    const char* topic;
    const char* payload;
    bool valid;
    int port;
    int sensor;
  };
  // Sensors 0 to 9 are numbered as digits, A is 10 and T is 29, and the exact payload sweep gives
  // -1. Letters past T, lowercase, two characters, other case or spacing, COM0, COM9, COM12,
  // another bench or another topic ending give no request. The invalid cases leave port and sensor
  // at zero, and those fields go unchecked.
  const Case cases[] = {
      {"velnor/b/COM1/request", "0", true, 1, 0},      {"velnor/b/COM1/request", "9", true, 1, 9},
      {"velnor/b/COM8/request", "A", true, 8, 10},     {"velnor/b/COM2/request", "T", true, 2, 29},
      {"velnor/b/COM1/request", "sweep", true, 1, -1}, {"velnor/b/COM1/request", "U", false},
      {"velnor/b/COM1/request", "a", false},           {"velnor/b/COM1/request", "", false},
      {"velnor/b/COM1/request", "55", false},          {"velnor/b/COM1/request", "SWEEP", false},
      {"velnor/b/COM1/request", "sweep ", false},      {"velnor/b/COM9/request", "1", false},
      {"velnor/b/COM0/request", "1", false},           {"velnor/other/COM1/request", "1", false},
      {"velnor/b/COM1/requests", "1", false},          {"velnor/b/COM12/request", "1", false},
  };
  for (const Case& c : cases) {
    const auto request = ParseRequest("b", c.topic, c.payload);
    ASSERT_EQ(request.has_value(), c.valid) << c.topic << " " << c.payload;
    if (!c.valid) continue;
    EXPECT_EQ(request->port, c.port);
    EXPECT_EQ(request->sensor, c.sensor);
  }
}

}  // namespace
