// The spellings the command line, the window's filters and the lab take and refuse: one table
// each, read by every test that drives one of them.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace spellings {

// A time's expected nanoseconds; kLocal: taken, as local time (its figure depends on the zone).
inline constexpr std::int64_t kLocal = std::numeric_limits<std::int64_t>::min() + 1;
// The expected figure for times past the largest nanosecond count: they are clamped to it, not
// refused, as the 9999 and the late 2262 rows show.
inline constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
// Likewise the clamp for times before the smallest count, as the 1000-01-01 row shows.
inline constexpr std::int64_t kEarliest = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kAt = 1'797'084'180'000'000'000;  // 2026-12-12T14:03:00Z

// One spelling and what a reader must make of it.
struct TimeSpelling {
  std::string_view text;
  std::optional<std::int64_t> ns;  // nullopt: refused
};

// Offsets are subtracted to reach UTC: 15:03:00.12+01:00 is 14:03:00.12Z, kAt + 120'000'000, and
// 13:33-00:30 is 14:03Z, kAt. Digits past nine are cut, not rounded (…1234567899 gives
// 123'456'789); a comma may stand for the point; second 60 is taken but 61 is not; years run 1000
// to 9999; lowercase t or z, the compact form and one-digit months are refused.
inline constexpr std::array kTimes = {
    TimeSpelling{"2026-12-12T14:03:00.120Z", kAt + 120'000'000},
    TimeSpelling{"2026-12-12T14:03Z", kAt},
    TimeSpelling{"2026-12-12T14:03:00Z", kAt},
    TimeSpelling{"2026-12-12 14:03:00Z", kAt},
    TimeSpelling{"2026-12-12T14:03:00,5Z", kAt + 500'000'000},
    TimeSpelling{"2026-12-12T14:03:00.123456789Z", kAt + 123'456'789},
    TimeSpelling{"2026-12-12T14:03:00.1234567899Z", kAt + 123'456'789},
    TimeSpelling{"2026-12-12T15:03:00.12+01:00", kAt + 120'000'000},
    TimeSpelling{"2026-12-12T15:03+0100", kAt},
    TimeSpelling{"2026-12-12T15:03+01", kAt},
    TimeSpelling{"2026-12-12T13:33-00:30", kAt},
    TimeSpelling{"2016-12-31T23:59:60Z", 1'483'228'800'000'000'000},
    TimeSpelling{"1970-01-01T00:00Z", 0},
    TimeSpelling{"1969-12-31T23:59:59.999Z", -1'000'000},
    TimeSpelling{"9999-12-31T00:00Z", kLatest},
    TimeSpelling{"1000-01-01T00:00Z", kEarliest},
    TimeSpelling{"2262-04-11T23:47:16.854775807Z", kLatest},
    TimeSpelling{"2262-04-11T23:47:15Z", 9'223'372'035'000'000'000},
    TimeSpelling{"2026-12-12", kLocal},
    TimeSpelling{"2026-12-12T14:03", kLocal},
    TimeSpelling{"2026-12-12T14:03:00.5", kLocal},
    TimeSpelling{"2024-02-29T00:00Z", 1'709'164'800'000'000'000},
    TimeSpelling{"2026-02-29T00:00Z", std::nullopt},
    TimeSpelling{"2026-02-31", std::nullopt},
    TimeSpelling{"2026-13-01", std::nullopt},
    TimeSpelling{"2026-00-01", std::nullopt},
    TimeSpelling{"2026-12-00", std::nullopt},
    TimeSpelling{"2026-12-12T24:00Z", std::nullopt},
    TimeSpelling{"2026-12-12T14:60Z", std::nullopt},
    TimeSpelling{"2026-12-12T14:03:61Z", std::nullopt},
    TimeSpelling{"0999-12-31T00:00Z", std::nullopt},
    TimeSpelling{"10000-01-01", std::nullopt},
    TimeSpelling{"2026-12-12T14:03+99:99", std::nullopt},
    TimeSpelling{"2026-12-12T14:03+24:00", std::nullopt},
    TimeSpelling{"2026-12-12T14:03+01:60", std::nullopt},
    TimeSpelling{"2026-12-12T14:03:00.Z", std::nullopt},
    TimeSpelling{"2026-12-12T14", std::nullopt},
    TimeSpelling{"2026-12-12T14:03:00Zjunk", std::nullopt},
    TimeSpelling{"2026-12-12T14:03z", std::nullopt},
    TimeSpelling{"2026-12-12t14:03Z", std::nullopt},
    TimeSpelling{"2026-1-2", std::nullopt},
    TimeSpelling{"20261212T140300Z", std::nullopt},
    TimeSpelling{"12/12/2026", std::nullopt},
    TimeSpelling{"", std::nullopt},
};

// One sensor spelling and the index a reader must make of it.
struct SensorSpelling {
  std::string_view text;
  int sensor;  // -1: refused
};

// Digits give 0 to 9 and capitals from A give 10 upward, so T is 29 and U is past the end; '/',
// ':' and '@' sit just outside '0' to '9' and just before 'A', probing the range edges.
inline constexpr std::array kSensors = {
    SensorSpelling{"0", 0},   SensorSpelling{"9", 9},  SensorSpelling{"A", 10},  SensorSpelling{"T", 29},
    SensorSpelling{"U", -1},  SensorSpelling{"Z", -1}, SensorSpelling{"a", -1},  SensorSpelling{"t", -1},
    SensorSpelling{"10", -1}, SensorSpelling{"", -1},  SensorSpelling{" A", -1}, SensorSpelling{"/", -1},
    SensorSpelling{":", -1},  SensorSpelling{"@", -1},
};

// One port name and the number a reader must make of it.
struct ComSpelling {
  std::string_view text;
  int number;  // 0: refused
};

// Exactly four characters, COM and one digit 1 to 8: COM01 fails on length, COM9 and COM0 on the
// number, com1 and Com1 on case.
inline constexpr std::array kComNames = {
    ComSpelling{"COM1", 1},  ComSpelling{"COM8", 8},  ComSpelling{"COM0", 0}, ComSpelling{"COM9", 0},
    ComSpelling{"COM10", 0}, ComSpelling{"COM01", 0}, ComSpelling{"com1", 0}, ComSpelling{"Com1", 0},
    ComSpelling{" COM1", 0}, ComSpelling{"COM1 ", 0}, ComSpelling{"COM", 0},  ComSpelling{"", 0},
    ComSpelling{"ttyS0", 0},
};

// In enum order: the test casts index i to the enum and expects word i, so a reordering on either
// side fails.
inline constexpr std::array<std::string_view, 4> kTriggers = {"button", "key", "sweep", "mqtt"};
inline constexpr std::array<std::string_view, 5> kExchangeOutcomes = {"frame", "timeout", "port-gone", "superseded",
                                                                      "ended"};
inline constexpr std::array<std::string_view, 4> kSweepOutcomes = {"complete", "no-answer", "cut", "write-failed"};

}  // namespace spellings
