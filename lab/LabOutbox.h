// The history seen as the lab's outbox: the exchanges and sweeps that have their outcome, in
// `id` order, and the last of each that the broker acknowledged, kept in a table of the lab's
// own (`lab_acknowledged`, one row per broker and bench name).
//
// Rows are read on a read-only connection of the outbox's own; the acknowledgements are
// written on a second connection, in small transactions beside the history's writer. One
// thread uses an outbox.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lab/LabMessages.h"

struct sqlite3;
struct sqlite3_stmt;

class LabOutbox {
 public:
  struct Marks {
    std::int64_t exchange = 0;
    std::int64_t sweep = 0;
    bool operator==(const Marks&) const = default;
  };
  struct Batch {
    std::vector<ExchangeRow> exchanges;
    std::vector<LabSweep> sweeps;
    std::int64_t runningSweep = 0;  // the first sweep after them that has no outcome yet, or 0
  };

  // Opens the history at `path` for the broker `brokerKey` and bench `bench`, making the lab's
  // table when it is missing. nullptr, with `error`, for a file that is no history or cannot
  // be opened.
  static std::unique_ptr<LabOutbox> Open(const std::string& path, const std::string& brokerKey,
                                         const std::string& bench, std::string* error);
  ~LabOutbox();
  LabOutbox(const LabOutbox&) = delete;
  LabOutbox& operator=(const LabOutbox&) = delete;

  // What the broker acknowledged last time, or zeros.
  Marks Acknowledged() const { return acknowledged_; }
  // Keeps `marks` as acknowledged; false when the history could not be written (it is tried
  // again with the next marks).
  bool Acknowledge(const Marks& marks);

  // From one snapshot of the history: up to `limit` exchanges after `after.exchange` that have
  // their outcome, in id order, up to the first that has none; then the sweeps after
  // `after.sweep` that have their outcome and none of whose exchanges is left behind, up to
  // the first that does not, so a sweep's message always follows its exchanges.
  Batch Ready(const Marks& after, std::size_t limit);
  // Changes whenever another connection has committed to the history since the last call.
  std::int64_t DataVersion();
  // Ends what a program that no longer runs left open when the running sweep `sweep` is its
  // (LeftOpen.h): true when it was, and the sweep has its outcome now.
  bool EndIfAbandoned(std::int64_t sweep);

 private:
  LabOutbox() = default;

  sqlite3* reader_ = nullptr;
  sqlite3* writer_ = nullptr;
  sqlite3_stmt* exchanges_ = nullptr;
  sqlite3_stmt* sweeps_ = nullptr;
  sqlite3_stmt* frames_ = nullptr;
  sqlite3_stmt* behind_ = nullptr;
  sqlite3_stmt* save_ = nullptr;
  sqlite3_stmt* dataVersion_ = nullptr;
  sqlite3_stmt* sessionOf_ = nullptr;
  std::string broker_;
  std::string bench_;
  Marks acknowledged_;
};
