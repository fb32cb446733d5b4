// The importer's scan written the plain way, every search from its own start to the first
// match, as the block format's reading is told: the oracle that the fuzz target holds the real
// scanner to. A search for a last sample's "0X" may run to the end of the text for every block,
// so this scan is quadratic on some texts; it is meant for small inputs only.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "app/Sensors.h"
#include "reports/BlockScanner.h"

inline void PlainScanSensorBlocks(std::string_view text, const std::function<std::array<BYTE, 255>&(int)>& begin) {
  constexpr std::size_t npos = std::string_view::npos;
  const auto find = [&](std::string_view what, std::size_t from) {
    return from < text.size() ? text.find(what, from) : npos;
  };
  const auto value = [](char high, char low) {
    return static_cast<BYTE>(static_cast<BYTE>(HexDigitValue(high) * 16) | HexDigitValue(low));
  };
  // The two characters just before `at`; one before the text's start counts as a '0'.
  const auto valueBefore = [&](std::size_t at) {
    return value(at >= 2 ? text[at - 2] : '0', at >= 1 ? text[at - 1] : '0');
  };

  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t close = find("]", p);
    if (close == npos || close == 0) return;
    const int s = SensorFromChar(text[close - 1]);
    if (!IsSensorNumber(s)) return;
    std::array<BYTE, 255>& row = begin(s);

    const std::size_t comma1 = find(",", close);
    if (comma1 == npos) return;
    const std::size_t comma2 = find(",", comma1 + 1);
    if (comma2 == npos) return;
    const int n = std::min<int>(static_cast<BYTE>(valueBefore(comma2) - valueBefore(comma1)), kRowLength - 1);
    row[0] = static_cast<BYTE>(n);

    std::size_t comma = comma2;
    for (int c = 3; c <= (n == 0 ? 5 : 6); ++c) {
      comma = find(",", comma + 1);
      if (comma == npos) return;
    }
    for (int k = 1; k < n; ++k) {
      comma = find(",", comma + 1);
      if (comma == npos) return;
      row[static_cast<std::size_t>(k)] = valueBefore(comma);
    }
    if (n >= 1) {
      const std::size_t prefix = find("0X", comma + 1);
      if (prefix == npos || prefix + 3 >= text.size()) return;
      row[static_cast<std::size_t>(n)] = value(text[prefix + 2], text[prefix + 3]);
    }
    p = comma;
  }
}
