// The history's one writer: a thread that takes the records handed to it and commits them in
// batches, so that whoever hands them over never waits for the disk.
//
// Hand() puts the record into the queue (RecordQueue), waking the writer if it sleeps. The
// thread takes everything handed so far and writes it at once: everything that comes while it
// writes goes into the next commit, so the batches grow with the load. After each commit it
// tells who listens in this program (`commits`, when given), and, when the batch held a flush,
// the handing thread through `onCommitted` (from the writer's thread): a sweep's end is
// reported once its rows are committed, without the window thread waiting for them.
//
// A history that another program holds is waited for, however long, while the program runs:
// its records wait in the queue. Only the end bounds that wait (End). A write that fails
// otherwise (a full disk, a corrupt file) stops the history for good: the failure is reported
// once through `onFailure` (from the writer's thread), and records handed after it are dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "history/HistoryRecords.h"
#include "history/RecordQueue.h"
#include "history/Sqlite.h"

// How long the end waits for a history that another program holds before it gives up what is
// left (said as `history: N exchanges not kept: REASON`). Stop signals wait longer for the end
// (platform/StopSignals.cpp).
constexpr std::chrono::milliseconds kHistoryEndBound{5000};

class HistoryCommits;

class HistoryWriter {
 public:
  using FailureHandler = std::function<void()>;

  // A flush that was answered: the id its sweep (the recorder's number) has in the file, or
  // nullopt when its rows were not committed (or the sweep is unknown).
  struct Committed {
    std::uint64_t sweep = 0;
    std::optional<std::int64_t> id;
  };
  // What the end could not commit.
  struct Loss {
    std::uint64_t exchanges = 0;
    std::string reason;
  };

  // Takes over the open history `db`, kept within `limitBytes`.
  HistoryWriter(SqliteConnection db, std::uint64_t limitBytes, FailureHandler onFailure,
                FailureHandler onCommitted = nullptr, HistoryCommits* commits = nullptr);
  // Ends as End() with its bound.
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  // One thread hands records (the window thread); it never waits for the disk.
  void Hand(HistoryRecord record);
  // The same for an exchange, the record of every request, whose bytes (the length byte first)
  // are `frame`, not its own: copied once, straight into the queue.
  void Hand(const ExchangeRecord& exchange, std::span<const std::uint8_t> frame);
  // Asks for everything handed so far to be committed; once it is (or will never be),
  // `onCommitted` is called and TakeCommitted() holds the answer.
  void Flush(std::uint64_t sweep);
  // The flushes answered since the last call, in the order they were handed.
  std::vector<Committed> TakeCommitted();
  // Commits everything handed so far and waits for it: the id of `sweep` as for Flush. Never on
  // the window thread (tests and benchmarks).
  std::optional<std::int64_t> CommitAndWait(std::uint64_t sweep);

  // Commits what is queued, waiting at most `bound` for a history that another program holds,
  // and ends the thread; what could not be committed. Once only.
  Loss End(std::chrono::milliseconds bound);

  bool Failed() const;
  std::string FailureReason() const;
  // How often the writer's thread woke for records (benchmarks).
  std::uint64_t Wakes() const { return queue_.Wakes(); }

 private:
  enum class Written { Committed, Busy, Failed };
  void Run();
  bool Prepare();
  Written WriteBatch(std::vector<HistoryRecord>& batch);
  static int WaitWhileBusy(void* self, int count);
  void GiveUp(std::vector<HistoryRecord>& batch, std::string reason);
  bool CutOpenSweeps(std::int64_t keptSession);
  bool Apply(HistoryRecord& record);
  void Fail(std::string reason);
  void Release(std::vector<HistoryRecord>& batch, bool committed);

  SqliteConnection db_;
  const std::uint64_t limitBytes_;
  FailureHandler onFailure_;

  // Used by the writer's thread only.
  SqliteStatement insertExchange_;
  SqliteStatement insertSweep_;
  SqliteStatement endSweep_;
  SqliteStatement insertSession_;
  SqliteStatement endSession_;
  std::int64_t session_ = 0;
  std::unordered_map<std::uint64_t, std::int64_t> sweepIds_;

  FailureHandler onCommitted_;
  HistoryCommits* commits_;
  RecordQueue queue_;
  std::atomic<bool> failed_{false};
  mutable std::mutex failureMutex_;
  std::string failure_;
  std::vector<Committed> committed_;  // guarded by failureMutex_
  // Set by End: steady nanoseconds after which a busy history is given up; 0 while running.
  std::atomic<std::int64_t> giveUpAt_{0};
  Loss loss_;  // the writer's thread's until it has ended
  bool ended_ = false;
  std::thread thread_;
};
