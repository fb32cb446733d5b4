/*
 * Gives the words that triggers and outcomes are stored as: the writer binds them into the trigger
 * and outcome columns of the exchanges and sweeps it writes.
 */
#include "history/HistoryRecords.h"

const char* TriggerText(Trigger trigger) {
  switch (trigger) {
    case Trigger::Button:
      return "button";
    case Trigger::Key:
      return "key";
    case Trigger::Sweep:
      return "sweep";
    case Trigger::Mqtt:
      return "mqtt";
  }
  // Reached only by a value outside the enumerators, which is then stored as a button.
  return "button";
}

const char* OutcomeText(ExchangeOutcome outcome) {
  switch (outcome) {
    case ExchangeOutcome::Frame:
      return "frame";
    case ExchangeOutcome::Timeout:
      return "timeout";
    case ExchangeOutcome::PortGone:
      return "port-gone";
    case ExchangeOutcome::Superseded:
      return "superseded";
    case ExchangeOutcome::Ended:
      return "ended";
  }
  // A value outside the enumerators is stored as ended.
  return "ended";
}

const char* OutcomeText(SweepOutcome outcome) {
  switch (outcome) {
    case SweepOutcome::Complete:
      return "complete";
    case SweepOutcome::NoAnswer:
      return "no-answer";
    case SweepOutcome::Cut:
      return "cut";
    case SweepOutcome::WriteFailed:
      return "write-failed";
  }
  // A value outside the enumerators is stored as cut, the word CutOpenSweeps also writes.
  return "cut";
}
