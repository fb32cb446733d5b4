// Reading a history back: its sweeps, its exchanges in order with filters, and the frames of
// one sweep. Each query streams its rows to a callback, so that none holds a history in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history/Sqlite.h"

struct SweepRow {
  std::int64_t id = 0;
  std::int64_t startedNs = 0;
  std::optional<std::int64_t> endedNs;
  std::string_view outcome;  // empty while it runs
  std::int64_t frames = 0;
};

// Every sweep, oldest first. False (and the reason) when the history cannot be read.
bool ForEachSweep(SqliteConnection& db, const std::function<bool(const SweepRow&)>& take, std::string* reason);

// An exchange read back (ExchangeRecord is what was handed to the writer), its texts and bytes
// borrowed from the statement that read it.
struct ExchangeRowView {
  std::int64_t id = 0;
  std::int64_t requestedNs = 0;
  std::optional<std::int64_t> storedNs;
  std::string_view port;
  std::string_view device;
  std::string_view sensor;
  std::string_view trigger;
  std::optional<std::int64_t> sweep;
  std::string_view outcome;
  std::span<const std::uint8_t> frame;
};

// The same exchange owning its texts and bytes: kept past the statement that read it (the
// view's pages, the lab's batches).
struct ExchangeRow {
  std::int64_t id = 0;
  std::int64_t requestedNs = 0;
  std::optional<std::int64_t> storedNs;
  std::string port;
  std::string device;
  char sensor = '0';
  std::string trigger;
  std::optional<std::int64_t> sweep;
  std::string outcome;
  std::vector<std::uint8_t> frame;  // the length byte first; empty unless a frame was stored
};

ExchangeRow OwnedRow(const ExchangeRowView& row);

// The columns of an exchange as every reader selects them, in the order ExchangeAt reads them.
constexpr const char* kExchangeColumns =
    "SELECT id, requested_ns, stored_ns, port, device, sensor, trigger, sweep, outcome, frame FROM exchanges";

// " AND column IN (?,?,...)" with `count` parameters, for a filter on one of several values;
// empty when there are none, which takes every row.
std::string InClause(std::string_view column, std::size_t count);

// The exchange on the current row of `statement`, whose columns begin as kExchangeColumns
// lists them. Its texts and bytes are valid until the statement steps on.
ExchangeRowView ExchangeAt(sqlite3_stmt* statement);

// Which exchanges a reader takes: the command line's export, the window's view, its trend.
// Every part left empty takes every row.
struct ExchangeFilter {
  std::string sensors;                  // the sensors' characters, '0'..'9', 'A'..'T'
  std::vector<std::string> outcomes;    // `frame`, `timeout`, `port-gone`, ...
  std::optional<std::int64_t> sinceNs;  // requested at or after
  std::optional<std::int64_t> untilNs;  // requested before
  // The newest id the view takes, fixed when it opens, so that rows written meanwhile do not
  // move the ones it shows.
  std::optional<std::int64_t> newestId;
  std::optional<std::int64_t> sweep;

  bool TakesEveryRow() const { return sensors.empty() && outcomes.empty() && !sinceNs && !untilNs && !sweep; }
};

// " WHERE ..." for the rows `filter` takes, with a parameter for each of its values in the
// order BindFilter binds them.
std::string FilterClause(const ExchangeFilter& filter);
// Binds the filter's parameters from 1 on; returns the next free index. `filter` must outlive
// the statement's next step.
int BindFilter(sqlite3_stmt* statement, const ExchangeFilter& filter);

// The exchanges `filter` takes, oldest first (by request time, then id); `take` returns false
// to stop. The row's texts and bytes are valid only during the call.
bool ForEachExchange(SqliteConnection& db, const ExchangeFilter& filter,
                     const std::function<bool(const ExchangeRowView&)>& take, std::string* reason);

// One sweep: its outcome (empty while it runs; nullopt when there is no such sweep) and its
// stored frames in the order they were stored, each with its sensor.
struct SweepFrames {
  std::string outcome;
  std::vector<std::pair<char, std::vector<std::uint8_t>>> frames;
};
std::optional<SweepFrames> ReadSweepFrames(SqliteConnection& db, std::int64_t sweep, std::string* reason);
