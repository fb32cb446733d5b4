// The lab against a real mosquitto broker on loopback: how long a stored frame takes to reach
// a subscriber, and how fast a backlog goes once the broker is back. Prints one line per
// figure; run it with scripts/bench-lab.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "lab/Broker.h"
#include "lab/LabPublisher.h"
#include "lab/MqttClient.h"
#include "lab/Subscriber.h"
#include "lab/TestHistory.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Reads system_clock rather than the steady Clock alias, so the value is nanoseconds since the
// epoch, the same kind of value written into requested_ns and stored_ns.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The client and the publisher as the program makes them.
struct Bench {
  // The same `window` sets both the client's in-flight limit and the publisher's window, so the
  // two always agree.
  Bench(const Broker& broker, const fs::path& history, const std::string& bench, std::size_t window = 1000) {
    LabOptions options;
    options.broker = *ParseBrokerUrl(broker.Url(), nullptr);
    options.bench = bench;
    MqttClient::Settings settings;
    settings.broker = options.broker;
    settings.clientId = "velnor/" + bench;
    settings.statusTopic = StatusTopic(bench);
    settings.inFlight = static_cast<unsigned>(window);
    MqttClient::Events events;
    // Acknowledgements can arrive on the client's side while the constructor or destructor runs.
    // They reach the publisher only while `publisher` is set under `mutex`, and are dropped
    // otherwise.
    events.acknowledged = [this](int mid) {
      std::lock_guard lock(mutex);
      if (publisher) publisher->Acknowledged(mid);
    };
    std::string error;
    client = MqttClient::Start(settings, events, &error);
    LabPublisher::Settings publishing;
    publishing.bench = bench;
    publishing.window = window;
    // Captures the path, broker key and bench name by value, because the publisher keeps this
    // callable after the constructor's locals are gone. On failure it prints the reason and
    // returns the empty outbox.
    LabPublisher::Open open = [history, key = options.broker.Key(), bench] {
      std::string why;
      auto outbox = LabOutbox::Open(history.string(), key, bench, &why);
      if (!outbox) std::fprintf(stderr, "%s\n", why.c_str());
      return outbox;
    };
    // The publisher sends through this raw client pointer, so the client must outlive `owned`. The
    // destructor keeps that order.
    MqttClient* c = client.get();
    owned = std::make_unique<LabPublisher>(
        std::move(open), [c](const std::string& t, const std::string& p) { return c->Publish(t, p); }, publishing);
    std::lock_guard lock(mutex);
    publisher = owned.get();
  }
  // The steps run in order: first the callback is cut off under the lock, then the publisher that
  // uses the client is destroyed, and only then the client.
  ~Bench() {
    {
      std::lock_guard lock(mutex);
      publisher = nullptr;
    }
    owned.reset();
    client.reset();
  }
  std::unique_ptr<MqttClient> client;
  std::mutex mutex;
  LabPublisher* publisher = nullptr;
  std::unique_ptr<LabPublisher> owned;
};

// User and system time of this process (the bench's client and publisher, and the subscriber).
double ProcessCpuSeconds() {
  // Seconds and microseconds are summed separately. For example, user 1 s 600000 us plus system 0
  // s 500000 us gives 1 + 1.1 = 2.1 s.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Sorts a copy and picks index floor(p·(n−1)). For example, with 2000 values p = 0.99 picks index
// 1979, and p = 1.0 picks the maximum.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// One exchange committed at a time, as a bench that takes a frame every `gap`; the time from
// its stored_ns to the subscriber's receipt.
void Latency(const fs::path& dir, bool wake) {
  Broker broker(dir / (wake ? "broker-wake" : "broker-poll"));
  broker.Start();
  // Subscribes and waits for the subscription before any row is written, so no exchange can be
  // published before the subscriber listens.
  Subscriber subscriber(broker.Port(), "velnor/+/+/exchange");
  subscriber.Subscribed(std::chrono::seconds(10));
  const fs::path path = dir / (wake ? "latency-wake.sqlite" : "latency-poll.sqlite");
  TestHistory history(path);
  Bench bench(broker, path, "latency");
  sqlite3* db = nullptr;
  // A second connection inserts rows into the history while the bench's publisher reads it. The
  // 5000 ms busy timeout lets either side wait out the other's lock instead of failing at once.
  sqlite3_open(path.c_str(), &db);
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  // ?1 appears twice, so one bind sets requested_ns and stored_ns to the same instant.
  sqlite3_prepare_v2(db,
                     "INSERT INTO exchanges (session, port, device, sensor, trigger, requested_ns, stored_ns, outcome,"
                     " frame) VALUES (1, 'COM1', 'tty:pts/1', '5', 'button', ?1, ?1, 'frame', x'03010203')",
                     -1, &insert, nullptr);
  // Writes 2000 rows 5 ms apart, which takes at least 10 s per mode.
  constexpr int kFrames = 2000;
  for (int i = 0; i < kFrames; ++i) {
    sqlite3_bind_int64(insert, 1, NowNs());
    sqlite3_step(insert);
    sqlite3_reset(insert);
    // In wake mode the publisher is told about each row at once. Without it, the publisher must
    // find the row by itself, and the printed line names that mode as polling.
    if (wake) bench.owned->Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Waits at most 30 s. The percentiles then cover whatever arrived, and ms.size() in the printout
  // shows how many that was.
  subscriber.WaitFor([](const auto& all) { return all.size() >= kFrames; }, std::chrono::seconds(30));
  std::vector<double> ms;
  for (const Received& r : subscriber.All()) {
    const auto payload = nlohmann::json::parse(r.payload);
    // The payload says `stored` in milliseconds: the row's own nanoseconds are the start.
    const std::int64_t id = payload["id"];
    const std::int64_t at = std::chrono::duration_cast<std::chrono::nanoseconds>(r.at.time_since_epoch()).count();
    sqlite3_stmt* stored = nullptr;
    sqlite3_prepare_v2(db, "SELECT stored_ns FROM exchanges WHERE id = ?1", -1, &stored, nullptr);
    sqlite3_bind_int64(stored, 1, id);
    sqlite3_step(stored);
    // Converts the nanosecond difference to milliseconds. For example, a difference of 3 400 000
    // ns gives 3.4 ms.
    ms.push_back(static_cast<double>(at - sqlite3_column_int64(stored, 0)) / 1e6);
    sqlite3_finalize(stored);
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
  std::printf("stored -> delivered (%s, %zu of %d frames): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              wake ? "writer wakes the publisher" : "data_version polled, every 200 ms", ms.size(), kFrames,
              Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0));
}

// A backlog of `count` exchanges already in the history when the bench connects.
void Backlog(const fs::path& dir, int count, std::size_t window) {
  Broker broker(dir / ("broker-backlog-" + std::to_string(window)));
  broker.Start();
  Subscriber subscriber(broker.Port(), "velnor/+/+/exchange");
  subscriber.Subscribed(std::chrono::seconds(10));
  const fs::path path = dir / ("backlog-" + std::to_string(window) + ".sqlite");
  {
    TestHistory history(path);
    history.AddExchanges(count);
  }
  // The CPU and wall clocks start before Bench is built, so connecting and opening the outbox
  // count toward both figures.
  const double cpuBefore = ProcessCpuSeconds();
  const auto start = Clock::now();
  Bench bench(broker, path, "backlog", window);
  Clock::time_point acknowledged{};
  for (;;) {
    // Polls every 1 ms until the publisher's acknowledged mark reaches `count`, and gives up after
    // two minutes.
    if (bench.owned->AcknowledgedMarks().exchange >= count) {
      acknowledged = Clock::now();
      break;
    }
    if (Clock::now() - start > std::chrono::minutes(2)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  subscriber.WaitFor([count](const auto& all) { return all.size() >= static_cast<std::size_t>(count); },
                     std::chrono::minutes(2));
  const auto delivered = Clock::now();
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  const double sent = std::chrono::duration<double>(acknowledged - start).count();
  const double received = std::chrono::duration<double>(delivered - start).count();
  // CPU time is reported per message. For example, 5 s of CPU over 100 000 messages prints 50.0
  // us.
  std::printf(
      "backlog of %d, %zu in flight: acknowledged by the broker in %.2f s (%.0f msg/s), all at the subscriber in %.2f "
      "s (%.0f msg/s); "
      "processor time of bench and subscriber %.1f us per message\n",
      count, window, sent, count / sent, received, subscriber.All().size() / received, cpu * 1e6 / count);
}

}  // namespace

// With two arguments, main runs one backlog of COUNT exchanges with WINDOW in flight. Otherwise it
// prints the load average, runs the polling and wake latencies, and then runs a backlog of 100 000
// with the publisher's default window.
int main(int argc, char** argv) {
  if (argc == 3) {  // velnor_lab_bench COUNT WINDOW: one backlog only
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array rather
    // than a string literal.
    char pattern[] = "/tmp/velnor-lab-bench-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    Backlog(dir, std::atoi(argv[1]), static_cast<std::size_t>(std::atoi(argv[2])));
    // Removes the whole temporary tree, including every broker folder and history file the run
    // made.
    fs::remove_all(dir);
    return 0;
  }
  char pattern[] = "/tmp/velnor-lab-bench-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  std::printf("load average: ");
  std::fflush(stdout);
  // Flushing stdout first keeps "load average: " ahead of the child process's own output.
  std::system("cut -d' ' -f1-3 /proc/loadavg");
  Latency(dir, false);
  Latency(dir, true);
  Backlog(dir, 100'000, LabPublisher::Settings{}.window);
  fs::remove_all(dir);
}
