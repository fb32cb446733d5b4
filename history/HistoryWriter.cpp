#include "history/HistoryWriter.h"

#include <span>
#include <utility>

#include "history/HistoryCommits.h"
#include "history/LeftOpen.h"
#include "history/SizeLimit.h"

namespace {

const char kSensorTexts[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string_view SensorText(char sensor) {
  for (const char& c : std::string_view(kSensorTexts)) {
    if (c == sensor) return std::string_view(&c, 1);
  }
  return "?";
}

const char* PortText(std::uint8_t number) {
  static constexpr const char* kNames[] = {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
  return number >= 1 && number <= 8 ? kNames[number - 1] : nullptr;
}

void BindOptionalText(SqliteStatement& statement, int index, const char* text) {
  if (text)
    statement.BindText(index, text);
  else
    statement.BindNull(index);
}

void BindOptionalInteger(SqliteStatement& statement, int index, std::int64_t value) {
  if (value != 0)
    statement.BindInteger(index, value);
  else
    statement.BindNull(index);
}

}  // namespace

HistoryWriter::HistoryWriter(SqliteConnection db, std::uint64_t limitBytes, FailureHandler onFailure)
    : db_(std::move(db)), limitBytes_(limitBytes), onFailure_(std::move(onFailure)) {
  thread_ = std::thread([this] { Run(); });
}

HistoryWriter::~HistoryWriter() {
  queue_.Stop();
  thread_.join();
}

// After a failure a flush is answered at once; one handed as the history fails goes into the
// queue, and the writer, which takes records to its end, answers it.
void HistoryWriter::Hand(HistoryRecord record) {
  if (failed_.load(std::memory_order_acquire)) {
    if (auto* flush = std::get_if<FlushRecord>(&record)) flush->done->set_value(std::nullopt);
    return;
  }
  queue_.Put(std::move(record));
}

void HistoryWriter::Hand(const ExchangeRecord& exchange, std::span<const std::uint8_t> frame) {
  if (!failed_.load(std::memory_order_acquire)) queue_.Put(exchange, frame);
}

std::optional<std::int64_t> HistoryWriter::CommitAndWait(std::uint64_t sweep) {
  auto done = std::make_shared<std::promise<std::optional<std::int64_t>>>();
  auto result = done->get_future();
  Hand(FlushRecord{sweep, done});
  return result.get();
}

bool HistoryWriter::Failed() const { return failed_.load(std::memory_order_acquire); }

std::string HistoryWriter::FailureReason() const {
  std::lock_guard lock(failureMutex_);
  return failure_;
}

void HistoryWriter::Fail(std::string reason) {
  {
    std::lock_guard lock(failureMutex_);
    if (failed_.load(std::memory_order_relaxed)) return;
    failure_ = std::move(reason);
    failed_.store(true, std::memory_order_release);
  }
  if (onFailure_) onFailure_();
}

bool HistoryWriter::Prepare() {
  // A file that was damaged since it was written is found before anything is added to it, so
  // that it is left as it was.
  SqliteStatement check(db_, "PRAGMA quick_check(1)");
  if (!check || check.Step() != SQLITE_ROW) {
    Fail(db_.LastError());
    return false;
  }
  if (check.Text(0) != "ok") {
    Fail("the file is damaged (" + std::string(check.Text(0)) + ")");
    return false;
  }
  // The check's read ends first: a write inside a read transaction that another program's
  // commit has made stale fails at once, without waiting.
  check.Reset();
  if (std::string reason; !EndLeftOpen(db_.get(), &reason)) {
    Fail(reason);
    return false;
  }
  insertExchange_ =
      SqliteStatement(db_,
                      "INSERT INTO exchanges(session, sweep, port, device, sensor, trigger, requested_ns, "
                      "stored_ns, outcome, frame) VALUES(?,?,?,?,?,?,?,?,?,?)");
  insertSweep_ = SqliteStatement(db_, "INSERT INTO sweeps(session, port, started_ns) VALUES(?,?,?)");
  endSweep_ = SqliteStatement(db_, "UPDATE sweeps SET ended_ns = ?, outcome = ? WHERE id = ?");
  insertSession_ = SqliteStatement(db_, "INSERT INTO sessions(started_ns, host, version) VALUES(?,?,?)");
  endSession_ = SqliteStatement(db_, "UPDATE sessions SET ended_ns = ? WHERE id = ?");
  if (!insertExchange_ || !insertSweep_ || !endSweep_ || !insertSession_ || !endSession_) {
    Fail(db_.LastError());
    return false;
  }
  return true;
}

void HistoryWriter::Run() {
  const bool ready = Prepare();
  std::vector<HistoryRecord> batch;
  batch.reserve(1024);
  while (queue_.Take(batch)) {
    const bool committed = ready && !Failed() && WriteBatch(batch);
    if (committed) AnnounceHistoryCommit();
    Release(batch, committed);
    batch.clear();
    if (committed) {
      std::string reason;
      if (!KeepWithinLimit(db_, limitBytes_, &reason)) Fail(reason);
    }
  }
}

bool HistoryWriter::WriteBatch(std::vector<HistoryRecord>& batch) {
  SqliteTransaction transaction(db_);
  if (!transaction.Begun()) {
    Fail(db_.LastError());
    return false;
  }
  for (HistoryRecord& record : batch) {
    if (!Apply(record)) {
      Fail(db_.LastError());
      return false;
    }
  }
  std::string reason;
  if (!transaction.Commit(&reason)) {
    Fail(reason);
    return false;
  }
  return true;
}

// Answers the batch's flushes, once its rows are committed (or will never be).
void HistoryWriter::Release(std::vector<HistoryRecord>& batch, bool committed) {
  for (HistoryRecord& record : batch) {
    auto* flush = std::get_if<FlushRecord>(&record);
    if (!flush) continue;
    std::optional<std::int64_t> id;
    if (committed) {
      if (const auto found = sweepIds_.find(flush->sweep); found != sweepIds_.end()) {
        id = found->second;
        sweepIds_.erase(found);
      }
    }
    flush->done->set_value(id);
  }
}

bool HistoryWriter::Apply(HistoryRecord& record) {
  if (auto* exchange = std::get_if<ExchangeRecord>(&record)) {
    SqliteStatement& s = insertExchange_;
    s.BindInteger(1, session_);
    const auto sweep = exchange->sweep ? sweepIds_.find(exchange->sweep) : sweepIds_.end();
    if (sweep != sweepIds_.end())
      s.BindInteger(2, sweep->second);
    else
      s.BindNull(2);
    BindOptionalText(s, 3, PortText(exchange->port));
    BindOptionalText(s, 4, exchange->device ? exchange->device->c_str() : nullptr);
    s.BindText(5, SensorText(exchange->sensor));
    s.BindText(6, TriggerText(exchange->trigger));
    s.BindInteger(7, exchange->requestedNs);
    BindOptionalInteger(s, 8, exchange->storedNs);
    s.BindText(9, OutcomeText(exchange->outcome));
    if (exchange->outcome == ExchangeOutcome::Frame)
      s.BindBlob(10, std::span<const std::uint8_t>(exchange->frame.data(), exchange->length));
    else
      s.BindNull(10);
    const bool done = s.Step() == SQLITE_DONE;
    s.Reset();
    return done;
  }
  if (auto* start = std::get_if<SweepStartRecord>(&record)) {
    SqliteStatement& s = insertSweep_;
    s.BindInteger(1, session_);
    BindOptionalText(s, 2, PortText(start->port));
    s.BindInteger(3, start->startedNs);
    const bool done = s.Step() == SQLITE_DONE;
    s.Reset();
    if (done) sweepIds_[start->sweep] = sqlite3_last_insert_rowid(db_.get());
    return done;
  }
  if (auto* end = std::get_if<SweepEndRecord>(&record)) {
    const auto sweep = sweepIds_.find(end->sweep);
    if (sweep == sweepIds_.end()) return true;
    SqliteStatement& s = endSweep_;
    s.BindInteger(1, end->endedNs);
    s.BindText(2, OutcomeText(end->outcome));
    s.BindInteger(3, sweep->second);
    const bool done = s.Step() == SQLITE_DONE;
    s.Reset();
    return done;
  }
  if (auto* session = std::get_if<SessionStartRecord>(&record)) {
    SqliteStatement& s = insertSession_;
    s.BindInteger(1, session->startedNs);
    s.BindText(2, session->host);
    s.BindText(3, session->version);
    const bool done = s.Step() == SQLITE_DONE;
    s.Reset();
    if (done) session_ = sqlite3_last_insert_rowid(db_.get());
    return done && KeepSessionProcess(db_.get(), session_, nullptr);
  }
  if (auto* end = std::get_if<SessionEndRecord>(&record)) {
    SqliteStatement& s = endSession_;
    s.BindInteger(1, end->endedNs);
    s.BindInteger(2, session_);
    const bool done = s.Step() == SQLITE_DONE;
    s.Reset();
    return done;
  }
  return true;  // a flush: answered once the batch is committed
}
