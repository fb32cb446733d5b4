// The history view on a history of a million exchanges, made by the benchmark in tmpfs
// (/dev/shm): the window opening with its first rows shown, a scroll to the end, and a redraw
// of a trend of a million points. On Qt's offscreen platform; each figure is the time from the
// call to the pixels drawn (a grab renders the widget at once).
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include "history/MadeHistory.h"
#include "hosts/qt/HistoryModel.h"
#include "hosts/qt/HistoryWindow.h"
#include "hosts/qt/TrendView.h"

namespace {

constexpr std::int64_t kExchanges = 1'000'000;
constexpr std::int64_t kStart = 1'765'548'000'000'000'000LL;
constexpr std::int64_t kSecond = 1'000'000'000;

// A history of kExchanges exchanges, thirty sensors in turn, a frame of 100 samples each,
// every twentieth a time-out; made once, removed at the end.
class MillionHistory {
 public:
  MillionHistory() : path_("/dev/shm/velnor-history-bench-" + std::to_string(getpid()) + ".sqlite") {
    MadeHistory history(path_);
    history.AddMany(kExchanges, [](std::int64_t i) {
      MadeExchange row;
      row.requestedNs = kStart + i * kSecond;
      row.sensor = "0123456789ABCDEFGHIJKLMNOPQRST"[i % 30];
      row.outcome = i % 20 == 19 ? "timeout" : "frame";
      row.frame = RampFrame(100, static_cast<int>(i));
      row.trigger = "sweep";
      row.sweep = i / 30 + 1;
      return row;
    });
  }
  ~MillionHistory() {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path_ + suffix);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

MillionHistory& History() {
  static MillionHistory history;
  return history;
}

void BM_HistoryViewOpensWithItsFirstRows(benchmark::State& state) {
  const std::string& path = History().Path();
  for (auto _ : state) {
    HistoryWindow window(path, nullptr);
    window.show();
    const QImage shown = window.Table()->viewport()->grab().toImage();
    benchmark::DoNotOptimize(shown.constBits());
    if (window.Model()->rowCount() != kExchanges) state.SkipWithError("not every row is counted");
  }
}
BENCHMARK(BM_HistoryViewOpensWithItsFirstRows)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HistoryViewScrollsToTheEnd(benchmark::State& state) {
  HistoryWindow window(History().Path(), nullptr);
  window.show();
  (void)window.Table()->viewport()->grab();
  for (auto _ : state) {
    window.Table()->scrollToTop();
    (void)window.Table()->viewport()->grab();
    const auto start = std::chrono::steady_clock::now();
    window.Table()->scrollToBottom();
    const QImage shown = window.Table()->viewport()->grab().toImage();
    benchmark::DoNotOptimize(shown.constBits());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const ExchangeRow* last = window.Model()->Entry(window.Model()->rowCount() - 1);
  if (!last || last->id != 1) state.SkipWithError("the last row is not the oldest exchange");
}
BENCHMARK(BM_HistoryViewScrollsToTheEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_TrendOfAMillionPointsRedraws(benchmark::State& state) {
  TrendSeries series;
  auto& points = series['5'];
  points.reserve(kExchanges);
  for (std::int64_t i = 0; i < kExchanges; ++i)
    points.push_back({kStart + i * kSecond, i + 1, static_cast<double>((i * 7919) % 4096)});
  TrendView view;
  view.resize(1000, 300);
  view.SetSeries(std::move(series), Figure::SumOfSquares);
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  // Each redraw after a zoom, so that the columns are made again from every point shown.
  bool in = true;
  for (auto _ : state) {
    view.ZoomAt(in ? 0.999 : 1 / 0.999, 500);
    in = !in;
    view.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_TrendOfAMillionPointsRedraws)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
