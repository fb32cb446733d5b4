/*
 * Turns the exchange and sweep enumerations into their words by indexing one array per enumeration
 * with the enumerator's value.
 */
#include "vocabulary/Words.h"

#include <array>

namespace {

// Each array follows its enumeration's declaration order, since the enumerator's value is the
// index.
constexpr std::array<const char*, 4> kTriggers = {"button", "key", "sweep", "mqtt"};
constexpr std::array<const char*, 5> kExchangeOutcomes = {"frame", "timeout", "port-gone", "superseded", "ended"};
constexpr std::array<const char*, 4> kSweepOutcomes = {"complete", "no-answer", "cut", "write-failed"};

// The word at `value`, or `fallback` for a value no enumerator names.
template <std::size_t N>
const char* WordOf(const std::array<const char*, N>& words, std::uint8_t value, const char* fallback) {
  // A value past the array gets the caller's fallback word rather than an out-of-range read.
  return value < N ? words[value] : fallback;
}

}  // namespace

const char* TriggerText(Trigger trigger) { return WordOf(kTriggers, static_cast<std::uint8_t>(trigger), "button"); }

const char* OutcomeText(ExchangeOutcome outcome) {
  return WordOf(kExchangeOutcomes, static_cast<std::uint8_t>(outcome), "ended");
}

const char* OutcomeText(SweepOutcome outcome) {
  return WordOf(kSweepOutcomes, static_cast<std::uint8_t>(outcome), "cut");
}

std::span<const char* const> ExchangeOutcomes() { return kExchangeOutcomes; }
