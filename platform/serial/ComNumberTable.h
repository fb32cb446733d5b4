// Which COM name each serial device was given, by what the device is (its identity, one word),
// and when it was last seen plugged in: the table kept in the file of COM names. Pure: text
// in, text out, decisions on values; the file and its lock are ComNumberFile's.
//
// The text, one line each:
//   COM3 usb:0403:6001:serial=A9XYZ:if00
//   seen 1765583804 usb:0403:6001:serial=A9XYZ:if00
// A "COMn" line gives a device its name; a "seen" line says when it was last seen plugged in
// (seconds since 1970). Programs that know only "COMn" lines skip the "seen" lines, and a
// table without them reads as one whose devices were seen long ago, in the order of the lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/ComName.h"

class ComNumberTable {
 public:
  using Seconds = std::int64_t;  // wall-clock time, seconds since 1970

  // A last-seen time is written again only when it is this much older than now, so that a
  // device in use does not rewrite the file at every open.
  static constexpr Seconds kSeenStep = 60;

  struct Row {
    ComName name;
    std::string identity;
    std::optional<Seconds> seen;  // nullopt: before the table kept times

    friend bool operator==(const Row&, const Row&) = default;
  };

  // The table in `text`, whatever its line ends (LF, CR LF, CR), blanks around the words and
  // NUL bytes (taken as line ends). Lines that say nothing the table knows are skipped; of two
  // lines for one name or one device, the first holds.
  static ComNumberTable Parse(std::string_view text);
  std::string Format() const;

  const std::vector<Row>& Rows() const { return rows_; }
  std::optional<ComName> NameOf(const std::string& identity) const;

  // Takes the rows of `remembered` that this table has no word on (neither the device nor its
  // name), and the later last-seen time of a device both have.
  void Keep(const ComNumberTable& remembered);

  // The devices plugged in now (`present`, in the host's order) are seen at `now`; each device
  // never seen before takes the lowest name no device holds, or, when every name is held, the
  // name of the device absent longest (of devices seen at the same time, the earlier line's),
  // which is dropped. Returns the devices left without a name: all eight are plugged in.
  std::vector<std::string> Number(const std::vector<std::string>& present, Seconds now);

  friend bool operator==(const ComNumberTable&, const ComNumberTable&) = default;

 private:
  Row* Find(const std::string& identity);
  std::vector<Row> rows_;  // in the order the names were given
};
