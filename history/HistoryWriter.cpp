#include "history/HistoryWriter.h"

#include <algorithm>
#include <span>
#include <utility>

#include "history/DiskRoom.h"
#include "history/HistoryCommits.h"
#include "history/HistoryTime.h"
#include "history/LeftOpen.h"
#include "history/SizeLimit.h"
#include "vocabulary/ComName.h"
#include "vocabulary/Sensor.h"

namespace {

constexpr const char* kHeld = "another program holds the history";

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// COM<number>, or NULL for 0: no port was open.
void BindPort(SqliteStatement& statement, int index, std::uint8_t number) {
  if (const auto name = ComName::FromNumber(number))
    statement.BindText(index, name->TextView());
  else
    statement.BindNull(index);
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

HistoryWriter::HistoryWriter(SqliteConnection db, std::uint64_t limitBytes, FailureHandler onFailure,
                             FailureHandler onCommitted, HistoryCommits* commits)
    : db_(std::move(db)),
      limitBytes_(limitBytes),
      onFailure_(std::move(onFailure)),
      onCommitted_(std::move(onCommitted)),
      commits_(commits) {
  sqlite3_busy_handler(db_.get(), &HistoryWriter::WaitWhileBusy, this);
  thread_ = std::thread([this] { Run(); });
}

HistoryWriter::~HistoryWriter() { End(kHistoryEndBound); }

HistoryWriter::Loss HistoryWriter::End(std::chrono::milliseconds bound) {
  if (!ended_) {
    ended_ = true;
    giveUpAt_.store(SteadyNs() + std::chrono::nanoseconds(bound).count());
    queue_.Stop();
    thread_.join();
  }
  return loss_;
}

// Another program holds the history: looked at again every 10 ms, for as long as the program
// runs, and until its end's bound once it ends.
int HistoryWriter::WaitWhileBusy(void* self, int) {
  const std::int64_t giveUpAt = static_cast<HistoryWriter*>(self)->giveUpAt_.load();
  if (giveUpAt != 0 && SteadyNs() >= giveUpAt) return 0;
  sqlite3_sleep(10);
  return 1;
}

// After a failure a flush is answered at once; one handed as the history fails goes into the
// queue, and the writer, which takes records to its end, answers it.
void HistoryWriter::Hand(HistoryRecord record) {
  if (failed_.load(std::memory_order_acquire)) {
    if (std::holds_alternative<FlushRecord>(record)) {
      std::vector<HistoryRecord> unanswered;
      unanswered.push_back(std::move(record));
      Release(unanswered, false);
    }
    return;
  }
  queue_.Put(std::move(record));
}

void HistoryWriter::Hand(const ExchangeRecord& exchange, std::span<const std::uint8_t> frame) {
  if (!failed_.load(std::memory_order_acquire)) queue_.Put(exchange, frame);
}

void HistoryWriter::Flush(std::uint64_t sweep) { Hand(FlushRecord{sweep, nullptr}); }

std::vector<HistoryWriter::Committed> HistoryWriter::TakeCommitted() {
  std::lock_guard lock(failureMutex_);
  return std::exchange(committed_, {});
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
  // that it is left as it was. The check's statement ends before anything is written: a read
  // still open would make the write fail at once instead of waiting for another writer.
  {
    SqliteStatement check(db_, "PRAGMA quick_check(1)");
    if (!check || check.Step() != SQLITE_ROW) {
      Fail(db_.LastError());
      return false;
    }
    if (check.Text(0) != "ok") {
      Fail("the file is damaged (" + std::string(check.Text(0)) + ")");
      return false;
    }
  }
  if (std::string reason; !EndLeftOpen(db_.get(), &reason)) {
    // Busy only once the end's bound has passed: the program ended while another held the file.
    Fail(reason == sqlite3_errstr(SQLITE_BUSY) ? kHeld : reason);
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
  bool cut = false;              // the sweeps that ran when the history failed are ended
  std::int64_t keptSession = 0;  // this session's id, once committed
  std::vector<HistoryRecord> batch;
  batch.reserve(1024);
  const char* file = sqlite3_db_filename(db_.get(), "main");
  const std::string path = file ? file : "";
  while (queue_.Take(batch)) {
    Written written = Written::Failed;
    if (ready && !Failed()) {
      if (const auto full = DiskNearlyFull(path)) Fail(*full);
    }
    while (ready && !Failed()) {
      written = WriteBatch(batch);
      if (written != Written::Busy || giveUpAt_.load() != 0) break;
      queue_.TakeReady(batch);  // what came meanwhile goes into the next try
    }
    const bool committed = written == Written::Committed;
    if (committed && commits_) commits_->Announce();
    if (written == Written::Busy)
      GiveUp(batch, kHeld);
    else if (!committed)
      GiveUp(batch, Failed() ? FailureReason() : db_.LastError());
    Release(batch, committed);
    batch.clear();
    if (committed) {
      keptSession = session_;
      std::string reason;
      std::int64_t unsent = 0;
      if (!KeepWithinLimit(db_, limitBytes_, &unsent, &reason)) Fail(reason);
      if (unsent > 0 && commits_) commits_->AnnounceUnsentDropped(unsent);
    } else if (written == Written::Failed && !cut) {
      cut = CutOpenSweeps(keptSession);
    }
  }
  if (ready && !Failed()) TruncateWriteAheadLog(db_);
  if (Failed() && !cut && !CutOpenSweeps(keptSession) && loss_.exchanges != 0)
    loss_.reason += " (the sweep that ran is ended by the next program that writes the history)";
}

void HistoryWriter::GiveUp(std::vector<HistoryRecord>& batch, std::string reason) {
  const auto exchanges = std::count_if(
      batch.begin(), batch.end(), [](const HistoryRecord& r) { return std::holds_alternative<ExchangeRecord>(r); });
  if (exchanges == 0) return;
  loss_.exchanges += static_cast<std::uint64_t>(exchanges);
  if (loss_.reason.empty()) loss_.reason = std::move(reason);
}

// The history stopped in the middle of this session: its sweeps that still run are ended as
// cut, and the session as ended, as soon as the file takes that much (at once, in the room the
// failed batch leaves, or at the end); otherwise the next program that writes the history ends
// them.
bool HistoryWriter::CutOpenSweeps(std::int64_t keptSession) {
  if (keptSession == 0) return true;
  const std::string now = std::to_string(WallClockNs());
  const std::string session = std::to_string(keptSession);
  const bool cut = db_.Execute(
      ("BEGIN IMMEDIATE; UPDATE sweeps SET ended_ns = " + now + ", outcome = 'cut' WHERE session = " + session +
       " AND outcome IS NULL; UPDATE sessions SET ended_ns = " + now + " WHERE id = " + session + "; COMMIT")
          .c_str());
  if (sqlite3_get_autocommit(db_.get()) == 0) db_.Execute("ROLLBACK");
  return cut;
}

HistoryWriter::Written HistoryWriter::WriteBatch(std::vector<HistoryRecord>& batch) {
  const auto busy = [this] { return (db_.LastErrorCode() & 0xff) == SQLITE_BUSY; };
  SqliteTransaction transaction(db_);
  if (!transaction.Begun()) {
    if (busy()) return Written::Busy;
    Fail(db_.LastError());
    return Written::Failed;
  }
  for (HistoryRecord& record : batch) {
    if (!Apply(record)) {
      if (busy()) return Written::Busy;
      Fail(db_.LastError());
      return Written::Failed;
    }
  }
  std::string reason;
  if (!transaction.Commit(&reason)) {
    if (busy()) return Written::Busy;
    Fail(reason);
    return Written::Failed;
  }
  return Written::Committed;
}

// Answers the batch's flushes, once its rows are committed (or will never be).
void HistoryWriter::Release(std::vector<HistoryRecord>& batch, bool committed) {
  bool answered = false;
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
    if (flush->done) {
      flush->done->set_value(id);
      continue;
    }
    std::lock_guard lock(failureMutex_);
    committed_.push_back({flush->sweep, id});
    answered = true;
  }
  if (answered && onCommitted_) onCommitted_();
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
    BindPort(s, 3, exchange->port);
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
    BindPort(s, 2, start->port);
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
