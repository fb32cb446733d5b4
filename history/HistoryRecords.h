// What the window thread hands the history's writer: small records, one per event, that the
// writer turns into rows.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "vocabulary/Words.h"

// The port a request went to: COM<number> (0: no port was open) and the device that name
// stood for.
struct PortOfRequest {
  std::uint8_t number = 0;
  std::shared_ptr<const std::string> device;
};

// One request and how it ended. `sweep` is the recorder's number of the sweep the row belongs
// to, 0 for none; the writer maps it to the sweep's id in the file. The record holds no owner:
// whoever hands it keeps `device` alive until the writer has ended, so that handing one over
// is a plain copy, with no count shared between the threads.
struct ExchangeRecord {
  std::uint64_t sweep = 0;
  std::int64_t requestedNs = 0;
  std::int64_t storedNs = 0;            // 0: no frame stored
  const std::string* device = nullptr;  // the identity COM<port> stood for; null: none
  std::uint8_t port = 0;                // COM<port>; 0: no port was open
  char sensor = '0';
  Trigger trigger = Trigger::Button;
  ExchangeOutcome outcome = ExchangeOutcome::Frame;
  std::uint8_t length = 0;  // bytes in `frame`, the length byte first
  std::array<std::uint8_t, 255> frame;
};

struct SessionStartRecord {
  std::int64_t startedNs = 0;
  std::string host;
  std::string version;
};
struct SessionEndRecord {
  std::int64_t endedNs = 0;
};
struct SweepStartRecord {
  std::uint64_t sweep = 0;
  std::uint8_t port = 0;
  std::int64_t startedNs = 0;
};
struct SweepEndRecord {
  std::uint64_t sweep = 0;
  std::int64_t endedNs = 0;
  SweepOutcome outcome = SweepOutcome::Complete;
};
// Asks the writer to commit everything handed before it, and to say the id that sweep got in
// the file (nullopt when the history is not kept): through `done` when there is one, otherwise
// to the thread that handed it (HistoryWriter::TakeCommitted).
struct FlushRecord {
  std::uint64_t sweep = 0;
  std::shared_ptr<std::promise<std::optional<std::int64_t>>> done;
};

using HistoryRecord =
    std::variant<ExchangeRecord, SessionStartRecord, SessionEndRecord, SweepStartRecord, SweepEndRecord, FlushRecord>;
