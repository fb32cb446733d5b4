// The history: the writer's throughput in batches (on tmpfs and on disk), the intake with the
// history on, the export, the listing of 100 000 sweeps and the size of 1 000 000 exchanges.
// Files go to /dev/shm (tmpfs) and to the benchmark's working directory (disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "BenchFrames.h"
#include "DialogSession.h"
#include "history/HistoryFile.h"
#include "history/HistoryQueries.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryWriter.h"
#include "history/SizeLimit.h"
#include "history/command/HistoryCommand.h"

namespace fs = std::filesystem;

namespace {

fs::path Fresh(const fs::path& folder, const std::string& name) {
  const fs::path path = folder / (name + "-" + std::to_string(::getpid()) + ".sqlite");
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
  return path;
}

std::unique_ptr<HistoryWriter> Writer(const fs::path& path, std::uint64_t limit = std::uint64_t{1} << 40) {
  std::string reason;
  auto db = OpenHistoryForWriting(path.string(), &reason);
  if (!db) return nullptr;
  return std::make_unique<HistoryWriter>(std::move(*db), limit, nullptr);
}

// An exchange as a sweep of the simulated device gives it: a frame of 100..200 samples.
ExchangeRecord Exchange(std::uint64_t n, const std::string& device) {
  ExchangeRecord record;
  record.requestedNs = 1'797'084'180'000'000'000 + static_cast<std::int64_t>(n) * 70'000'000;
  record.storedNs = record.requestedNs + 40'000'000;
  record.port = 1;
  record.device = &device;
  record.sensor = static_cast<char>(n % 30 < 10 ? '0' + n % 30 : 'A' + n % 30 - 10);
  record.trigger = Trigger::Sweep;
  record.outcome = ExchangeOutcome::Frame;
  const int samples = 100 + static_cast<int>(n % 30) * 100 / 29;
  record.length = static_cast<std::uint8_t>(samples + 1);
  record.frame[0] = static_cast<std::uint8_t>(samples);
  for (int i = 1; i <= samples; ++i) record.frame[i] = static_cast<std::uint8_t>(n * 7 + i * 13);
  return record;
}

// Fills a history with `sweeps` sweeps of 30 exchanges each.
void Fill(HistoryWriter& writer, std::uint64_t sweeps) {
  const std::string device = "usb:0403:6001:serial=A10K3Z";
  writer.Hand(SessionStartRecord{1, "bench", "1.0.0"});
  std::uint64_t n = 0;
  for (std::uint64_t sweep = 1; sweep <= sweeps; ++sweep) {
    writer.Hand(SweepStartRecord{sweep, 1, 1});
    for (int s = 0; s < 30; ++s) {
      ExchangeRecord record = Exchange(n++, device);
      record.sweep = sweep;
      writer.Hand(std::move(record));
    }
    writer.Hand(SweepEndRecord{sweep, 2, SweepOutcome::Complete});
    if (sweep % 1000 == 0) writer.CommitAndWait(0);
  }
  writer.CommitAndWait(0);
}

void WriterThroughput(benchmark::State& state, const fs::path& folder) {
  const std::string device = "usb:0403:6001:serial=A10K3Z";
  const std::uint64_t batch = static_cast<std::uint64_t>(state.range(0));
  std::uint64_t n = 0;
  const fs::path path = Fresh(folder, "writer");
  auto writer = Writer(path);
  if (!writer) {
    state.SkipWithError("cannot open the history");
    return;
  }
  for (auto _ : state) {
    for (std::uint64_t i = 0; i < batch; ++i) writer->Hand(Exchange(n++, device));
    writer->CommitAndWait(0);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(n));
  if (writer->Failed()) state.SkipWithError(writer->FailureReason().c_str());
  writer.reset();
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
}

void BM_HistoryWriterTmpfs(benchmark::State& state) { WriterThroughput(state, "/dev/shm"); }
void BM_HistoryWriterDisk(benchmark::State& state) { WriterThroughput(state, fs::current_path()); }

// The intake of one 255-byte read, timed alone (OnFrameReceived, as BM_FrameIntake times it),
// with the history off and on: with it on, the frame's clock reading and its hand-over to the
// writer's queue come on top. Each intake is timed by itself, so that what comes before it (the
// request, whose own record and clock reading belong to the request's path, not the intake's)
// stays out; both variants time the same way, and their ratio is the history's cost. The timer's
// own reading (some 25 ns) lands in both.
template <typename Timed>
double SecondsOf(Timed timed) {
  const auto start = std::chrono::steady_clock::now();
  timed();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename BeforeEach, typename Timed>
void TimeEach(benchmark::State& state, BeforeEach beforeEach, Timed timed) {
  for (auto _ : state) {
    beforeEach();
    state.SetIterationTime(SecondsOf(timed));
  }
  state.SetItemsProcessed(state.iterations());
}

template <typename BeforeEach>
void TimeEachIntake(benchmark::State& state, CMainDlg& dlg, BeforeEach beforeEach) {
  const auto frame = MakeFrame(1);
  TimeEach(state, beforeEach, [&] { DeliverFrame(dlg, frame.data(), frame.size()); });
  if (dlg.m_nRxLength != frame.size()) state.SkipWithError("the intake did not take the frame");
}

void BM_FrameIntakeTimedEach(benchmark::State& state) {
  DialogSession session;
  session.Run([&](CMainDlg& dlg) { TimeEachIntake(state, dlg, [] {}); });
}

// At the device's pace (a frame every 70 ms at the fastest) the writer has long committed the
// last frame and sleeps when the next one comes. Here each intake comes 3 ms after the last,
// long enough for the writer to commit the last frame on tmpfs and go to sleep, so that the
// record wakes it; the window thread stays busy meanwhile, so that both variants time a warm
// intake, as back to back.
void PauseBetweenFrames() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
  while (std::chrono::steady_clock::now() < until) {
  }
}

void BM_FrameIntakeAtDevicePace(benchmark::State& state) {
  DialogSession session;
  session.Run([&](CMainDlg& dlg) { TimeEachIntake(state, dlg, PauseBetweenFrames); });
}

// A request and its frame with the history on, both timed: the request's record and its clock
// reading, then the intake. The frames come in rounds of 1000, back to back, and the writer
// catches up between rounds, outside the time: at the device's pace (a frame every 70 ms at the
// fastest) it always has, while frames handed faster than it commits (some 400 000 a second)
// would only measure a queue that overflows.
class IntakeWithHistory {
 public:
  IntakeWithHistory(CMainDlg& dlg) : dlg_(dlg), path_(Fresh("/dev/shm", "intake")) {
    auto writer = Writer(path_);
    writer_ = writer.get();
    auto recorder = std::make_unique<HistoryRecorder>(std::move(writer), path_.string(), "bench", "1.0.0");
    recorder_ = recorder.get();
    dlg_.m_history.Use(std::move(recorder));
  }
  ~IntakeWithHistory() {
    dlg_.m_history.Use(nullptr);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path_.string() + suffix);
  }
  // Whether a round is over: the caller lets the writer catch up (CatchUp) outside its time.
  bool RoundOver() { return ++inRound_ % 1000 == 0; }
  void CatchUp() { writer_->CommitAndWait(0); }
  std::uint64_t Wakes() const { return writer_->Wakes(); }
  void Request() { recorder_->Requested(1, Trigger::Button, port_); }
  HistoryRecorder& Recorder() const { return *recorder_; }
  void Check(benchmark::State& state) const {
    if (writer_->Failed()) state.SkipWithError(writer_->FailureReason().c_str());
  }

 private:
  CMainDlg& dlg_;
  const fs::path path_;
  HistoryWriter* writer_ = nullptr;
  HistoryRecorder* recorder_ = nullptr;  // the dialog's, timed without the dialog around it
  const PortOfRequest port_{1, std::make_shared<const std::string>("/dev/pts/3")};
  int inRound_ = 0;
};

void BM_FrameIntakeTimedEachWithHistory(benchmark::State& state) {
  DialogSession session;
  session.Run([&](CMainDlg& dlg) {
    IntakeWithHistory history(dlg);
    TimeEachIntake(state, dlg, [&] {
      if (history.RoundOver()) history.CatchUp();
      history.Request();
    });
    history.Check(state);
  });
}

// The history's part of the intake alone: the frame's time and its hand-over to the writer's
// queue (HistoryRecorder::FrameStored), each timed by itself after its request. The timer's
// own reading (some 25 ns) is in the figure.
void BM_HistoryPartOfIntake(benchmark::State& state) {
  DialogSession session;
  session.Run([&](CMainDlg& dlg) {
    IntakeWithHistory history(dlg);
    const auto frame = MakeFrame(1);
    TimeEach(
        state,
        [&] {
          if (history.RoundOver()) history.CatchUp();
          history.Request();
        },
        [&] { history.Recorder().FrameStored(frame.data(), frame.size()); });
    history.Check(state);
  });
}

void BM_FrameIntakeAtDevicePaceWithHistory(benchmark::State& state) {
  DialogSession session;
  session.Run([&](CMainDlg& dlg) {
    IntakeWithHistory history(dlg);
    TimeEachIntake(state, dlg, [&] {
      PauseBetweenFrames();
      history.Request();
    });
    history.Check(state);
  });
}

// The budget at the device's pace: the window thread's whole time for one exchange with the
// history on, its request's record and its frame's intake, each record waking the sleeping
// writer. `wakes_per_frame` is the writer's wake-ups per exchange (at most 1: the request's
// record is handed with its frame).
void BM_ExchangeAtDevicePaceWithHistory(benchmark::State& state) {
  DialogSession session;
  session.Run([&](CMainDlg& dlg) {
    IntakeWithHistory history(dlg);
    const auto frame = MakeFrame(1);
    const std::uint64_t wakesBefore = history.Wakes();
    TimeEach(state, PauseBetweenFrames, [&] {
      history.Request();
      DeliverFrame(dlg, frame.data(), frame.size());
    });
    state.counters["wakes_per_frame"] =
        static_cast<double>(history.Wakes() - wakesBefore) / static_cast<double>(state.iterations());
    history.Check(state);
  });
}

void BM_RequestAndIntakeWithHistory(benchmark::State& state) {
  DialogSession session;
  session.Run([&](CMainDlg& dlg) {
    IntakeWithHistory history(dlg);
    const auto frame = MakeFrame(1);
    for (auto _ : state) {
      if (history.RoundOver()) {
        state.PauseTiming();
        history.CatchUp();
        state.ResumeTiming();
      }
      history.Request();
      DeliverFrame(dlg, frame.data(), frame.size());
    }
    state.SetItemsProcessed(state.iterations());
    history.Check(state);
  });
}

// A history of `sweeps` sweeps, made once per run of the benchmarks and kept in /dev/shm.
const fs::path& Filled(std::uint64_t sweeps) {
  static std::map<std::uint64_t, fs::path> made;
  auto& path = made[sweeps];
  if (path.empty()) {
    path = Fresh("/dev/shm", "filled-" + std::to_string(sweeps));
    Fill(*Writer(path), sweeps);
  }
  return path;
}

void BM_HistoryExport(benchmark::State& state) {
  const fs::path& history = Filled(10'000);  // 300 000 exchanges
  const fs::path out = Fresh("/dev/shm", "export");
  std::ostringstream ignored;
  for (auto _ : state) {
    if (RunHistoryCommand({"--history", history.string(), "export", out.string()}, "velnor", ignored) != 0)
      state.SkipWithError("the export failed");
  }
  state.SetItemsProcessed(state.iterations() * 300'000);
  state.counters["csv_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  fs::remove(out);
}

void BM_HistorySweepsListing(benchmark::State& state) {
  const fs::path& history = Filled(100'000);  // 3 000 000 exchanges
  std::string reason;
  auto db = OpenHistoryForReading(history.string(), &reason);
  for (auto _ : state) {
    std::int64_t frames = 0;
    ForEachSweep(
        *db,
        [&](const SweepRow& row) {
          frames += row.frames;
          return true;
        },
        &reason);
    if (frames != 3'000'000) state.SkipWithError("not every frame counted");
  }
  state.SetItemsProcessed(state.iterations() * 100'000);
}

// The file of 1 000 000 exchanges (33 334 sweeps of 30), in MB.
void BM_HistorySizeOfAMillionExchanges(benchmark::State& state) {
  const fs::path path = Fresh("/dev/shm", "million");
  for (auto _ : state) {
    auto writer = Writer(path);
    Fill(*writer, 33'334);
    writer.reset();
  }
  state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
  state.counters["bytes_per_exchange"] = static_cast<double>(fs::file_size(path)) / 1'000'020.0;
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
}

}  // namespace

// The writer works on a thread of its own: its figures are the whole process's processor
// time, and the wall time beside it.
BENCHMARK(BM_HistoryWriterTmpfs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_HistoryWriterDisk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_FrameIntakeTimedEach)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_FrameIntakeTimedEachWithHistory)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_HistoryPartOfIntake)->Unit(benchmark::kNanosecond)->UseManualTime();
BENCHMARK(BM_FrameIntakeAtDevicePace)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1000);
BENCHMARK(BM_FrameIntakeAtDevicePaceWithHistory)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1000);
BENCHMARK(BM_ExchangeAtDevicePaceWithHistory)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(1000);
BENCHMARK(BM_RequestAndIntakeWithHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistorySweepsListing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HistorySizeOfAMillionExchanges)->Unit(benchmark::kMillisecond)->Iterations(1);
