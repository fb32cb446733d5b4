/*
 * Parse builds rows in line order, keeping the first claim on a name or an identity, and attaches
 * seen times once all lines are read; Format writes the name lines, then the seen lines. Keep
 * merges an older table in, and Number records the devices present and gives each newcomer a free
 * name or the name of the device absent longest.
 */
#include "platform/serial/ComNumberTable.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace {

constexpr const char* kNamesHeader =
    "# COM names of the serial devices this account has used with velnor: one line each, COMn and the device.\n";
constexpr const char* kSeenHeader =
    "# When each device was last seen plugged in (seconds since 1970): when all eight names are held, a new device "
    "takes the name of the one absent longest.\n";
constexpr std::string_view kSeenWord = "seen";

// NUL counts as a line end, so stray zero bytes still split lines.
bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// The words of one line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::optional<ComNumberTable::Seconds> ParseSeconds(std::string_view text) {
  ComNumberTable::Seconds value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters, overflow and negative numbers are refused, so "12x" or "-5" leaves a
  // device without a time.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

ComNumberTable ComNumberTable::Parse(std::string_view text) {
  ComNumberTable table;
  std::set<ComName> names;
  std::set<std::string, std::less<>> identities;
  std::map<std::string, Seconds, std::less<>> seen;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    const auto words = Words(text.substr(at, end - at));
    // Steps over the one end character; a CR LF end leaves an empty line between, which has no
    // words and is passed over.
    at = end + 1;
    if (words.size() >= 2) {
      if (const auto name = ComName::Parse(words[0])) {
        const std::string identity(words[1]);
        // The identity is inserted only when the name was new, so a line repeating a name leaves
        // its identity free for a later line.
        if (names.insert(*name).second && identities.insert(identity).second)
          table.rows_.push_back({*name, identity, std::nullopt});
      } else if (words[0] == kSeenWord && words.size() >= 3) {
        // emplace keeps an identity's first seen line; seen lines may come before or after name
        // lines, as times are attached afterwards.
        if (const auto seconds = ParseSeconds(words[1])) seen.emplace(std::string(words[2]), *seconds);
      }
    }
  }
  for (Row& row : table.rows_)
    if (const auto it = seen.find(row.identity); it != seen.end()) row.seen = it->second;
  return table;
}

std::string ComNumberTable::Format() const {
  std::string text = kNamesHeader;
  for (const Row& row : rows_) text += row.name.Text() + " " + row.identity + "\n";
  const bool anySeen = std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return row.seen.has_value(); });
  if (anySeen) text += kSeenHeader;
  for (const Row& row : rows_)
    if (row.seen) text += std::string(kSeenWord) + " " + std::to_string(*row.seen) + " " + row.identity + "\n";
  return text;
}

std::optional<ComName> ComNumberTable::NameOf(const std::string& identity) const {
  for (const Row& row : rows_)
    if (row.identity == identity) return row.name;
  return std::nullopt;
}

ComNumberTable::Row* ComNumberTable::Find(const std::string& identity) {
  for (Row& row : rows_)
    if (row.identity == identity) return &row;
  return nullptr;
}

void ComNumberTable::Keep(const ComNumberTable& remembered) {
  for (const Row& old : remembered.rows_) {
    if (Row* row = Find(old.identity)) {
      // A device in both tables keeps this table's name and the later time, or the remembered time
      // when this row has none.
      if (old.seen && (!row->seen || *row->seen < *old.seen)) row->seen = old.seen;
      continue;
    }
    const auto sameName = [&](const Row& row) { return row.name == old.name; };
    // A remembered row whose name another device now holds is dropped, so no name sits on two
    // rows.
    if (std::none_of(rows_.begin(), rows_.end(), sameName)) rows_.push_back(old);
  }
}

std::vector<std::string> ComNumberTable::Number(const std::vector<std::string>& present, Seconds now) {
  const std::set<std::string> plugged(present.begin(), present.end());
  std::vector<std::string> newcomers;
  for (const std::string& identity : present) {
    if (Row* row = Find(identity)) {
      // Seen at 1000, a sighting at 1059 keeps 1000 and one at 1060 writes 1060, since the step is
      // kSeenStep.
      if (!row->seen || *row->seen + kSeenStep <= now) row->seen = now;
    } else if (std::find(newcomers.begin(), newcomers.end(), identity) == newcomers.end()) {
      newcomers.push_back(identity);
    }
  }

  std::vector<std::string> unnamed;
  for (const std::string& identity : newcomers) {
    std::optional<ComName> free;
    for (int n = ComName::kFirst; n <= ComName::kLast && !free; ++n) {
      const auto name = ComName::FromNumber(n);
      if (std::none_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row.name == *name; })) free = name;
    }
    if (!free) {
      // A row without a time was written before times were kept: seen longer ago than any.
      auto longest = rows_.end();
      for (auto row = rows_.begin(); row != rows_.end(); ++row) {
        // A device plugged in now is never displaced, not even a newcomer named earlier in this
        // loop, as all of them are in plugged.
        if (plugged.contains(row->identity)) continue;
        // A row without a time counts as -1, older than any real time; strict < keeps the earlier
        // row on ties: rows seen at 50, none, 50 pick the middle one.
        if (longest == rows_.end() || row->seen.value_or(-1) < longest->seen.value_or(-1)) longest = row;
      }
      if (longest == rows_.end()) {
        unnamed.push_back(identity);
        continue;
      }
      free = longest->name;
      rows_.erase(longest);
    }
    rows_.push_back({*free, identity, now});
  }
  return unnamed;
}
