// Time as text: nanoseconds since the Unix epoch, UTC, written as UTC or local time and read
// back from ISO 8601. One set of spellings for the history's output, the command line, the
// window and the lab.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "2026-12-12T14:03:00.120Z": UTC, milliseconds truncated.
std::string UtcText(std::int64_t ns);
// "2026-12-12 15:03:00.120": local time without a zone, milliseconds truncated.
std::string LocalText(std::int64_t ns);
// "14:03:00", local time.
std::string LocalClockText(std::int64_t ns);

// An ISO 8601 date and time: "2026-12-12", "2026-12-12T14:03" (or a blank for the "T"),
// "...:00", "...:00.5" (or "...:00,5"), with "Z" or "+01:00", "+0100", "+01" for a zone;
// without a zone, local time; years 1000 to 9999. A time beyond what the nanoseconds hold
// (1677 to 2262) is their earliest or latest. nullopt when it is none of these, or a date or
// zone that cannot be (2026-02-31, +99:99).
std::optional<std::int64_t> ParseIsoTime(std::string_view text);
