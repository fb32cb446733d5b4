/*
 * Formats history rows as text: one space-separated line per sweep, and for exchanges a CSV header
 * and one CRLF-ended record each, always with 255 byte columns. Text fields go through
 * AppendField, which re-encodes non-UTF-8 bytes and quotes where needed; numbers go through
 * std::to_chars, unaffected by locale.
 */
#include "history/command/HistoryLines.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "history/HistoryTime.h"
#include "platform/process/Utf8Text.h"
#include "vocabulary/TimeText.h"

namespace {

constexpr std::size_t kFrameColumns = 255;  // b0..b254: the most bytes a frame holds

void AppendNumber(std::string& text, std::int64_t value) {
  // 24 characters hold any int64 in decimal: at most 19 digits plus a sign.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

// A CSV field, quoted when it holds a comma, a quote or a line end (RFC 4180). The file is
// UTF-8: bytes that are not (a device path as the system named it) are written as U+FFFD.
void AppendField(std::string& text, std::string_view raw) {
  // The all-ASCII check skips the copy and re-encoding in the usual case; only a field with a byte
  // of 0x80 or above goes through ValidUtf8.
  const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string valid = ascii ? std::string() : ValidUtf8(std::string(raw));
  const std::string_view field = ascii ? raw : std::string_view(valid);
  // Tested on the re-encoded bytes, the ones actually written.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    text.append(field);
    return;
  }
  text += '"';
  for (char c : field) {
    // Quotes are doubled inside the quoted field: a"b becomes "a""b".
    if (c == '"') text += '"';
    text += c;
  }
  text += '"';
}

}  // namespace

void AppendSweepLine(std::string& text, const SweepRow& row) {
  AppendNumber(text, row.id);
  text += ' ';
  text += UtcText(row.startedNs);
  text += ' ';
  text += row.outcome.empty() ? std::string_view("running") : row.outcome;
  text += ' ';
  AppendNumber(text, row.frames);
  text += '\n';
}

std::string ExchangeCsvHeader() {
  std::string header = "requested_utc,stored_utc,port,device,sensor,trigger,sweep,outcome,length";
  // Nine named columns plus b0..b254 make 264 in all, the count every record writes.
  for (std::size_t i = 0; i < kFrameColumns; ++i) header += ",b" + std::to_string(i);
  return header + "\r\n";
}

void AppendExchangeCsv(std::string& text, const ExchangeRowView& row) {
  text += UtcText(row.requestedNs);
  text += ',';
  // An exchange with no stored time leaves this field empty.
  if (row.storedNs) text += UtcText(*row.storedNs);
  text += ',';
  AppendField(text, row.port);
  text += ',';
  AppendField(text, row.device);
  text += ',';
  AppendField(text, row.sensor);
  text += ',';
  AppendField(text, row.trigger);
  text += ',';
  if (row.sweep) AppendNumber(text, *row.sweep);
  text += ',';
  AppendField(text, row.outcome);
  text += ',';
  AppendNumber(text, static_cast<std::int64_t>(row.frame.size()));
  for (std::size_t i = 0; i < kFrameColumns; ++i) {
    text += ',';
    // Columns past the frame's length stay empty: a 3-byte frame fills b0..b2 and leaves 252 empty
    // fields.
    if (i < row.frame.size()) AppendNumber(text, row.frame[i]);
  }
  text += "\r\n";
}
