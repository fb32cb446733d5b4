// The program itself with --mqtt, headless, against a real broker: its `mqtt:` lines, the will
// when it is killed, the arguments it refuses, and requests from the broker.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "history/HistoryFile.h"
#include "lab/BenchWithBroker.h"
#include "lab/Broker.h"
#include "lab/Subscriber.h"
#include "lab/TestHistory.h"
#include "sim/SimDevice.h"
#include "support/HeadlessRun.h"

namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPatience{20'000};

// A loopback port that takes each connection and resets it once the client's first bytes (the
// TLS handshake's hello) are in.
class ClosingListener {
 public:
  ClosingListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd readable{fd_, POLLIN, 0};
        if (::poll(&readable, 1, 50) <= 0) continue;
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // In the middle of the handshake: once the client's first bytes are in.
        pollfd hello{connection, POLLIN, 0};
        char bytes[512];
        if (::poll(&hello, 1, 2000) > 0) [[maybe_unused]]
          const ssize_t ignored = ::read(connection, bytes, sizeof bytes);
        const linger reset{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(connection);
      }
    });
  }
  ~ClosingListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }
  ClosingListener(const ClosingListener&) = delete;
  ClosingListener& operator=(const ClosingListener&) = delete;
  std::uint16_t Port() const { return port_; }

 private:
  int fd_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class LabRun : public HeadlessRun {
 protected:
  std::vector<std::string> LabArguments(const Broker& broker, const std::string& user = "") {
    return {"--history", history_.Path().string(), "--mqtt", broker.Url(user), "--bench", "b1"};
  }
  // Runs `script` with the lab's arguments and `more` on another thread.
  std::future<Outcome> RunAside(const std::string& script, std::vector<std::string> arguments, RunSetup setup = {}) {
    return std::async(std::launch::async,
                      [this, script, arguments, setup] { return RunScript(script, arguments, setup); });
  }
  // The `mqtt:` lines of an output (a run without "config.ini" also shows its box).
  static std::string MqttLines(const std::string& out) {
    std::string lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("mqtt: ")) lines += line + "\n";
    return lines;
  }
  static bool SaysOnline(const std::vector<Received>& all) {
    return !all.empty() && all.back().topic == "velnor/b1/status" && all.back().payload == "online";
  }

  TestHistory history_{root_ / "history.sqlite"};
};

TEST_F(LabRun, SaysOnceThatItIsConnectedAndSendsTheHistory) {
  Broker broker(root_ / "broker");
  ASSERT_TRUE(broker.Start());
  Subscriber subscriber(broker.Port());
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  history_.AddSweep(30);
  const Outcome run = RunScript("wait 1500\n", LabArguments(broker));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(MqttLines(run.out), "mqtt: connected\n");
  ASSERT_TRUE(subscriber.WaitFor(
      [](const auto& all) {
        return WithTopicEnding(all, "/exchange").size() == 30 && !WithTopicEnding(all, "/sweep").empty();
      },
      kPatience));
  // At its end the bench says it is offline.
  ASSERT_TRUE(subscriber.WaitFor([](const auto& all) { return all.back().payload == "offline"; }, kPatience));
}

TEST_F(LabRun, ABrokerThatIsNotThereIsSaidOnceWhileItRetries) {
  Broker broker(root_ / "broker");  // never started
  const Outcome run = RunScript("wait 2500\n", LabArguments(broker));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(MqttLines(run.out), "mqtt: not connected: connection refused\n");
}

// A TLS broker that is not there, or that resets every connection in the handshake: the
// program says why, as for plain MQTT, and waits between its tries without using the
// processor meanwhile.
TEST_F(LabRun, ATlsBrokerThatIsNotThereIsSaidAndWaitedFor) {
  // `said`: the reasons that may be given; a reset is read by the library or, once the
  // library has taken its error, as the end of the stream.
  const auto tries = [this](std::uint16_t port, const std::vector<std::string>& said) {
    const Outcome run = RunScript("wait 3000\n", {"--history", history_.Path().string(), "--mqtt",
                                                  "mqtts://127.0.0.1:" + std::to_string(port), "--bench", "b1"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string lines = MqttLines(run.out);
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& reason) {
      return lines == "mqtt: not connected: " + reason + "\n";
    })) << lines;
    // A loop without a wait takes a whole core: some 3 s here.
    EXPECT_LT(run.processorTime.count(), 0.5) << "over " << run.time.count() << " s";
  };
  {
    SCOPED_TRACE("nothing listens");
    tries(FreeLoopbackPort(), {"connection refused"});
  }
  {
    SCOPED_TRACE("every connection reset in the handshake");
    ClosingListener listener;
    ASSERT_NE(listener.Port(), 0);
    tries(listener.Port(), {"the broker closed the connection", "connection reset by peer"});
  }
}

// A FIFO or a device named as the history is refused before anything opens it: opening a FIFO
// waits for a writer, and the publisher waited so for ever.
TEST_F(LabRun, AFifoOrADeviceAsTheHistoryIsRefusedAndTheRunEnds) {
  Broker broker(root_ / "broker");
  ASSERT_TRUE(broker.Start());
  const std::filesystem::path fifo = root_ / "history.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string kind;
  };
  for (const Case& c : {Case{fifo.string(), "a FIFO"}, Case{"/dev/null", "a device"}}) {
    SCOPED_TRACE(c.path);
    RunSetup setup;
    setup.timeLimit = std::chrono::seconds(20);
    const Outcome run = RunScript("wait 500\n", {"--history", c.path, "--mqtt", broker.Url(), "--bench", "b1"}, setup);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("box: History is not kept: " + c.path + ": not a regular file (" + c.kind + ")\n"),
              std::string::npos)
        << run.out;
  }
  struct stat status {};
  ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(LabRun, AKilledBenchTurnsOffline) {
  Broker broker(root_ / "broker");
  ASSERT_TRUE(broker.Start());
  Subscriber subscriber(broker.Port(), "velnor/b1/status");
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  RunSetup setup;
  setup.timeLimit = std::chrono::seconds(8);  // then SIGKILL
  auto run = RunAside("wait 60000\n", LabArguments(broker), setup);
  ASSERT_TRUE(subscriber.WaitFor(SaysOnline, kPatience));
  const Outcome outcome = run.get();
  EXPECT_EQ(outcome.signal, SIGKILL);
  ASSERT_TRUE(subscriber.WaitFor([](const auto& all) { return all.back().payload == "offline"; }, kPatience));
  Subscriber late(broker.Port(), "velnor/b1/status", "late");
  ASSERT_TRUE(late.WaitFor([](const auto& all) { return !all.empty(); }, kPatience));
  EXPECT_EQ(late.All().front().payload, "offline");
  EXPECT_TRUE(late.All().front().retained);
}

TEST_F(LabRun, APasswordFileOthersMayReadIsRefused) {
  Broker broker(root_ / "broker");
  std::filesystem::create_directories(root_ / "config" / "velnor");
  const auto file = root_ / "config" / "velnor" / "mqtt-password";
  std::ofstream(file) << "secret\n";
  ::chmod(file.c_str(), 0644);
  const Outcome run = RunScript("wait 10\n", LabArguments(broker, "bench"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("others may read it"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(LabRun, ThePasswordFileLogsIn) {
  BrokerSetup setup;
  setup.user = "bench";
  setup.password = "right one";
  Broker broker(root_ / "broker", setup);
  ASSERT_TRUE(broker.Start());
  std::filesystem::create_directories(root_ / "config" / "velnor");
  const auto file = root_ / "config" / "velnor" / "mqtt-password";
  std::ofstream(file) << "wrong\n";
  ::chmod(file.c_str(), 0600);
  Outcome run = RunScript("wait 1000\n", LabArguments(broker, "bench"));
  EXPECT_EQ(MqttLines(run.out), "mqtt: not connected: the broker refused the login (not authorised)\n");
  std::ofstream(file) << "right one\n";
  run = RunScript("wait 1000\n", LabArguments(broker, "bench"));
  EXPECT_EQ(MqttLines(run.out), "mqtt: connected\n");
}

TEST_F(LabRun, BadLabArgumentsEndWithStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {"--mqtt", "http://broker"},
      {"--mqtt", "mqtt://broker", "--bench", "a/b"},
      {"--bench", "b1"},
      {"--mqtt-commands"},
      {"--mqtt-ca", "ca.pem"},
      {"--mqtt", "mqtt://broker", "--mqtt-ca", "ca.pem"},
      {"--mqtt"},
      {"--mqtt", "mqtt://broker", "--no-history"},
  };
  for (const auto& arguments : cases) {
    const Outcome run = RunScript("wait 10\n", arguments);
    EXPECT_EQ(run.status, 2) << arguments[0];
    EXPECT_NE(run.err, "") << arguments[0];
  }
}

class LabCommands : public BenchWithBroker<LabRun> {
 protected:
  // Runs the bench with --mqtt-commands until `publish` has been done and a while after;
  // the output of its `dump` at the end.
  Outcome RunWhile(const std::function<void(Subscriber&)>& publish) {
    Subscriber subscriber(broker_.Port());
    EXPECT_TRUE(subscriber.Subscribed(kPatience));
    std::vector<std::string> arguments = LabArguments(broker_);
    arguments.insert(arguments.end(), {"--mqtt-commands", "--port", "COM1=" + device_->DevicePath()});
    auto run = RunAside("wait 6000\ndump\n", arguments);
    EXPECT_TRUE(subscriber.WaitFor(SaysOnline, kPatience));
    // The subscription goes to the broker right after `online`.
    std::this_thread::sleep_for(milliseconds(300));
    publish(subscriber);
    return run.get();
  }
  static nlohmann::json Dump(const Outcome& run) {
    const auto at = run.out.find("dump: ");
    if (at == std::string::npos) return {};
    return nlohmann::json::parse(run.out.substr(at + 6, run.out.find('\n', at) - at - 6));
  }
};

TEST_F(LabCommands, ARequestAsksTheDeviceAsAClickWould) {
  const Outcome run = RunWhile([](Subscriber& s) { s.Publish("velnor/b1/COM1/request", "5"); });
  EXPECT_EQ(run.status, 0) << run.err;
  const auto dump = Dump(run);
  ASSERT_FALSE(dump.is_null()) << run.out;
  EXPECT_EQ(dump["selected"]["1009"], 5) << run.out;
  std::size_t requests = 0;
  for (const SentFrame& sent : device_->Sent())
    if (sent.sensor == 5) ++requests;
  EXPECT_EQ(requests, 1u);
}

TEST_F(LabCommands, GarbageChangesNothing) {
  const Outcome run = RunWhile([](Subscriber& s) {
    for (const char* payload : {"U", "", "55", "SWEEP", "sweep please", "\xff"})
      s.Publish("velnor/b1/COM1/request", payload);
    s.Publish("velnor/b1/COM2/request", "5");  // a port the bench does not work with
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(device_->Sent().empty());
  const auto dump = Dump(run);
  ASSERT_FALSE(dump.is_null()) << run.out;
  EXPECT_EQ(run.out.find("box:"), std::string::npos) << run.out;
}

// A sweep asked for by the broker while a sweep of the schedule runs cuts it; the cut sweep
// prints its `sweep:` line as every sweep of the schedule does, and counts toward --sweeps.
TEST_F(LabCommands, AScheduledSweepCutByARequestedSweepPrintsItsLine) {
  SimOptions slow;
  slow.replyDelay = milliseconds(150);  // a sweep of some 7 s
  std::string error;
  auto device = SimDevice::Start(slow, &error);
  ASSERT_TRUE(device) << error;
  Subscriber subscriber(broker_.Port());
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  std::vector<std::string> arguments = LabArguments(broker_);
  arguments.insert(arguments.end(),
                   {"--mqtt-commands", "--port", "COM1=" + device->DevicePath(), "--every", "1h", "--sweeps", "1"});
  auto run = RunAside("", arguments);
  ASSERT_TRUE(subscriber.WaitFor(SaysOnline, kPatience));
  std::this_thread::sleep_for(milliseconds(300));  // the subscription goes to the broker right after `online`
  const auto start = std::chrono::steady_clock::now();
  while (device->Sent().size() < 3 && std::chrono::steady_clock::now() - start < kPatience)
    std::this_thread::sleep_for(milliseconds(5));
  subscriber.Publish("velnor/b1/COM1/request", "sweep");
  const Outcome outcome = run.get();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::vector<nlohmann::json> lines;
  std::istringstream in(outcome.out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("sweep: ")) lines.push_back(nlohmann::json::parse(line.substr(7)));
  ASSERT_EQ(lines.size(), 1u) << outcome.out;
  EXPECT_EQ(lines[0]["id"], 1);
  EXPECT_EQ(lines[0]["outcome"], "cut");
  EXPECT_GE(lines[0]["frames"].get<int>(), 2) << "the frames it had when it was cut";
  std::string reason;
  auto db = OpenHistoryForReading(history_.Path().string(), &reason);
  ASSERT_TRUE(db) << reason;
  EXPECT_EQ(db->QueryInteger("SELECT outcome = 'cut' FROM sweeps WHERE id = 1"), 1);
  EXPECT_EQ(db->QueryInteger("SELECT count(*) FROM exchanges WHERE sweep = 1 AND outcome = 'frame'"),
            lines[0]["frames"].get<int>());
}

}  // namespace
