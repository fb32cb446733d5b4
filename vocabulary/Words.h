// The words of an exchange and a sweep: what asked for the frame and how it ended, as the
// history's rows, the command line, the window's filters and the lab's messages say them.
#pragma once

#include <cstdint>
#include <span>

enum class Trigger : std::uint8_t { Button, Key, Sweep, Mqtt };
enum class ExchangeOutcome : std::uint8_t { Frame, Timeout, PortGone, Superseded, Ended };
enum class SweepOutcome : std::uint8_t { Complete, NoAnswer, Cut, WriteFailed };

const char* TriggerText(Trigger trigger);
const char* OutcomeText(ExchangeOutcome outcome);
const char* OutcomeText(SweepOutcome outcome);

// Every outcome of an exchange, in the order of ExchangeOutcome.
std::span<const char* const> ExchangeOutcomes();
