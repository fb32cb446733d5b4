// What the history window's typed fields say.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QString>

// The sensors named in `text`: '0'..'9' and 'A'..'T' in either case, anything else (commas,
// spaces) between them ignored; each once, in the order typed.
std::string SensorsIn(const QString& text);

// An ISO 8601 date and time, spelled as the command line takes it (ParseIsoTime), blanks
// around it ignored, in nanoseconds since the epoch; nullopt for an empty field; `valid` false
// for anything else.
std::optional<std::int64_t> TimeIn(const QString& text, bool* valid);
