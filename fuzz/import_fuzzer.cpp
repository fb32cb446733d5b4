// The importer's scan over arbitrary bytes. Every row is its own heap block of exactly 255
// bytes, so AddressSanitizer stops any write or read outside a row, and the input is libFuzzer's
// own exactly-sized copy, so it stops any read outside the text; a scan that never ends shows
// as a time-out, and one that is slower than linear as a slow unit on the large inputs that
// scripts/fuzz gives this target. On inputs small enough for it, every block must come out
// exactly as the plain scan reads it.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/Sensors.h"
#include "fuzz/PlainBlockScanner.h"
#include "fuzz/Require.h"
#include "reports/BlockScanner.h"

namespace {

using Row = std::array<BYTE, kRowLength>;

// The largest input compared with the plain scan, which is quadratic on some texts.
constexpr std::size_t kComparedBytes = 16 << 10;

// What a scan did: the sensor of each block, in order, and the row each block wrote into (a
// fresh row per block, filled with a pattern, so that every write shows).
struct Blocks {
  std::vector<int> sensors;
  std::vector<std::unique_ptr<Row>> rows;
  bool operator==(const Blocks& other) const {
    if (sensors != other.sensors) return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (*rows[i] != *other.rows[i]) return false;
    return true;
  }
};

template <class Scanner>
Blocks Record(Scanner scan, std::string_view text) {
  Blocks blocks;
  scan(text, [&](int sensor) -> Row& {
    Require(IsSensorNumber(sensor), "a block names a sensor 0..29");
    blocks.sensors.push_back(sensor);
    auto& row = blocks.rows.emplace_back(std::make_unique<Row>());
    for (std::size_t k = 0; k < row->size(); ++k) (*row)[k] = static_cast<BYTE>(0xA5 ^ k);
    return *row;
  });
  return blocks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size <= kComparedBytes) {
    const Blocks scanned = Record(ScanSensorBlocks, text);
    Require(scanned == Record(PlainScanSensorBlocks, text), "every block reads as the plain scan reads it");
    Require(scanned.sensors.size() <= size / 2, "no more blocks than the text can hold");
    for (const auto& row : scanned.rows) Require((*row)[0] < kRowLength, "a length fits the row: at most 254 samples");
    return 0;
  }

  std::array<std::unique_ptr<Row>, kSensorCount> rows;
  for (auto& row : rows) row = std::make_unique<Row>();
  std::size_t blocks = 0;
  ScanSensorBlocks(
      text, [&](int sensor) -> auto& {
        Require(IsSensorNumber(sensor), "a block names a sensor 0..29");
        ++blocks;
        return *rows[static_cast<std::size_t>(sensor)];
      });

  // Each block has a sensor character and a ']' of its own, so there are at most half as many
  // blocks as bytes.
  Require(blocks <= size / 2, "no more blocks than the text can hold");
  for (const auto& row : rows) Require((*row)[0] < kRowLength, "a length fits the row: at most 254 samples");
  return 0;
}
