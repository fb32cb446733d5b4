// The history's times: nanoseconds since the Unix epoch, UTC, and their ISO 8601 forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Now, by the wall clock.
std::int64_t WallClockNs();

// "2026-12-12T14:03:00.120Z": UTC, milliseconds.
std::string UtcText(std::int64_t ns);
// "14:03:00", local time.
std::string LocalClockText(std::int64_t ns);

// An ISO 8601 date and time: "2026-12-12", "2026-12-12T14:03", "...:00", "...:00.5", with "Z"
// or "+01:00" for a zone; without a zone, local time; years 1000 to 9999. A time beyond what
// the nanoseconds hold (1677 to 2262) is their earliest or latest. nullopt when it is none of
// these, or a date or zone that cannot be (2026-02-31, +99:99).
std::optional<std::int64_t> ParseIsoTime(const std::string& text);
