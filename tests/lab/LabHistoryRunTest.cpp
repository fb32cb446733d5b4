// The program's own history to the broker: a sweep of the simulated device, headless, arrives
// exchange by exchange with the frames the device sent, then the sweep; a request from the
// broker publishes the frame it caused, with the trigger `mqtt`.
#include <algorithm>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "history/Sqlite.h"
#include "lab/BenchWithBroker.h"
#include "lab/Broker.h"
#include "lab/Subscriber.h"
#include "sim/SimDevice.h"
#include "support/HeadlessRun.h"

namespace {

using std::chrono::milliseconds;
constexpr milliseconds kPatience{20'000};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

class LabHistoryRun : public BenchWithBroker<HeadlessRun> {
 protected:
  void SetUp() override {
    BenchWithBroker::SetUp();
    if (HasFatalFailure()) return;
    subscriber_ = std::make_unique<Subscriber>(broker_.Port());
    ASSERT_TRUE(subscriber_->Subscribed(kPatience));
  }
  std::vector<std::string> Arguments(bool commands) {
    std::vector<std::string> arguments{
        "--history", (root_ / "made.sqlite").string(), "--mqtt", broker_.Url(), "--bench", "b1",
        "--port",    "COM1=" + device_->DevicePath()};
    if (commands) arguments.push_back("--mqtt-commands");
    return arguments;
  }
  // The bytes the device sent for the request of `sensor`, as the program stores them: the
  // length byte and the samples it counts.
  std::vector<std::uint8_t> SentFor(int sensor) const {
    for (const SentFrame& sent : device_->Sent()) {
      if (sent.sensor != sensor || sent.bytes.empty()) continue;
      const std::size_t length = std::min<std::size_t>(sent.bytes.size(), std::size_t{sent.bytes[0]} + 1);
      return {sent.bytes.begin(), sent.bytes.begin() + static_cast<std::ptrdiff_t>(length)};
    }
    return {};
  }

  std::unique_ptr<Subscriber> subscriber_;
};

TEST_F(LabHistoryRun, EveryExchangeOfASweepArrivesThenTheSweep) {
  const Outcome run = RunScript("click 1006\nawait-box 20000\n", Arguments(false));
  EXPECT_EQ(run.status, 0) << run.err;
  // The program has ended, but what the broker passes on may still be on its way: wait for
  // the end's status after the sweep.
  const auto sweepAt = [](const std::vector<Received>& all) {
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].topic.ends_with("/sweep")) return i;
    return all.size();
  };
  ASSERT_TRUE(subscriber_->WaitFor(
      [&](const auto& all) {
        const std::size_t sweep = sweepAt(all);
        return sweep < all.size() && all.back().topic == "velnor/b1/status" && all.back().payload == "offline";
      },
      kPatience))
      << subscriber_->All().size() << " messages, no sweep or no end after it";
  const auto all = subscriber_->All();
  const auto exchanges = WithTopicEnding(all, "/exchange");
  ASSERT_EQ(exchanges.size(), 30u);
  // Every exchange arrived before the sweep.
  const auto exchangeAfterTheSweep = std::find_if(all.begin() + static_cast<std::ptrdiff_t>(sweepAt(all)), all.end(),
                                                  [](const Received& r) { return r.topic.ends_with("/exchange"); });
  EXPECT_EQ(exchangeAfterTheSweep, all.end()) << "an exchange after the sweep";
  std::int64_t previous = 0;
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    EXPECT_EQ(exchanges[i].topic, "velnor/b1/COM1/exchange");
    const auto payload = nlohmann::json::parse(exchanges[i].payload);
    EXPECT_GT(payload["id"].get<std::int64_t>(), previous);
    previous = payload["id"];
    EXPECT_EQ(payload["trigger"], "sweep");
    EXPECT_EQ(payload["outcome"], "frame");
    EXPECT_EQ(payload["sensor"], std::string(1, "0123456789ABCDEFGHIJKLMNOPQRST"[i]));
    EXPECT_EQ(payload["frame"], Hex(SentFor(static_cast<int>(i))));
    EXPECT_TRUE(payload["sweep"].is_number());
  }
  const auto sweeps = WithTopicEnding(all, "/sweep");
  ASSERT_EQ(sweeps.size(), 1u);
  EXPECT_EQ(sweeps[0].topic, "velnor/b1/COM1/sweep");
  const auto sweep = nlohmann::json::parse(sweeps[0].payload);
  EXPECT_EQ(sweep["outcome"], "complete");
  EXPECT_EQ(sweep["frames"], 30);
  EXPECT_EQ(sweep["id"], nlohmann::json::parse(exchanges[0].payload)["sweep"]);
  EXPECT_EQ(all.back().topic, "velnor/b1/status");  // the sweep came after its exchanges, then the end
}

TEST_F(LabHistoryRun, ARequestFromTheBrokerPublishesTheFrameItCaused) {
  auto run = std::async(std::launch::async, [this] { return RunScript("wait 6000\n", Arguments(true)); });
  ASSERT_TRUE(subscriber_->WaitFor(
      [](const auto& all) {
        return !all.empty() && all.back().topic == "velnor/b1/status" && all.back().payload == "online";
      },
      kPatience));
  std::this_thread::sleep_for(milliseconds(300));  // the subscription goes right after `online`
  subscriber_->Publish("velnor/b1/COM1/request", "garbage");
  subscriber_->Publish("velnor/b1/COM1/request", "C");
  ASSERT_TRUE(
      subscriber_->WaitFor([](const auto& all) { return !WithTopicEnding(all, "/exchange").empty(); }, kPatience));
  EXPECT_EQ(run.get().status, 0);
  const auto exchanges = WithTopicEnding(subscriber_->All(), "/exchange");
  ASSERT_EQ(exchanges.size(), 1u);
  const auto payload = nlohmann::json::parse(exchanges[0].payload);
  EXPECT_EQ(payload["sensor"], "C");
  EXPECT_EQ(payload["trigger"], "mqtt");
  EXPECT_EQ(payload["outcome"], "frame");
  EXPECT_TRUE(payload["sweep"].is_null());
  EXPECT_EQ(payload["frame"], Hex(SentFor(12)));
}

// The broker is away for ten sweeps at 64K: the limit takes the rows the broker has already
// acknowledged before any it has not, and those it must take after are counted and said; once
// the broker is back it gets every row still kept, and the rows said and the rows sent are all
// there were.
TEST_F(LabHistoryRun, TheLimitTakesTheOutboxLastAndSaysWhatItTook) {
  const std::string history = (root_ / "made.sqlite").string();
  auto arguments = [&](int sweeps) {
    auto all = Arguments(false);
    all.insert(all.end(), {"--history-limit", "64K"});
    if (sweeps > 0) all.insert(all.end(), {"--every", "1s", "--sweeps", std::to_string(sweeps)});
    return all;
  };
  auto count = [&](const std::string& sql) {
    std::string reason;
    SqliteConnection db = SqliteConnection::Open(history, SQLITE_OPEN_READONLY, &reason);
    EXPECT_TRUE(db) << reason;
    return db ? db.QueryInteger(sql.c_str()).value_or(-1) : -1;
  };

  const Outcome sent = RunScript("", arguments(2));
  ASSERT_EQ(sent.status, 0) << sent.err;
  const std::int64_t acknowledged = count("SELECT min(exchange) FROM lab_acknowledged");
  ASSERT_GT(acknowledged, 0) << "the broker had the first sweeps";

  broker_.Stop();
  const Outcome away = RunScript("", arguments(10));
  ASSERT_EQ(away.status, 0) << away.err;
  std::int64_t said = 0;
  std::istringstream lines(away.out);
  for (std::string line; std::getline(lines, line);) {
    const std::string tail = " exchanges dropped unsent: the history's limit";
    if (line.rfind("mqtt: ", 0) == 0 && line.size() > tail.size() && line.ends_with(tail))
      said += std::stoll(line.substr(6, line.size() - 6 - tail.size()));
  }
  EXPECT_EQ(count("SELECT min(exchange) FROM lab_acknowledged"), acknowledged) << "nothing sent while away";
  const std::int64_t newest = count("SELECT max(id) FROM exchanges");
  const std::int64_t unsentKept = count("SELECT count(*) FROM exchanges WHERE id > " + std::to_string(acknowledged));
  EXPECT_GT(said, 0) << "64K cannot hold ten sweeps: the outbox had to give way\n" << away.out;
  EXPECT_EQ(said, newest - acknowledged - unsentKept) << "every unsent row taken is said, once\n" << away.out;
  EXPECT_EQ(count("SELECT count(*) FROM exchanges WHERE id <= " + std::to_string(acknowledged)), 0)
      << "the rows the broker had went first";

  ASSERT_TRUE(broker_.Start());
  const std::int64_t last = newest;
  // QoS 1 may bring a message twice: each id counts once.
  auto backlog = [&](const std::vector<Received>& all) {
    std::set<std::int64_t> ids;
    for (const Received& r : WithTopicEnding(all, "/exchange")) {
      const auto id = nlohmann::json::parse(r.payload)["id"].get<std::int64_t>();
      if (id > acknowledged) ids.insert(id);
    }
    return static_cast<std::int64_t>(ids.size());
  };
  const Outcome back = RunScript("wait 2000\n", arguments(0));
  EXPECT_EQ(back.status, 0) << back.err;
  ASSERT_TRUE(subscriber_->WaitFor(
      [&](const auto& all) {
        for (const Received& r : WithTopicEnding(all, "/exchange"))
          if (nlohmann::json::parse(r.payload)["id"] == last) return true;
        return false;
      },
      kPatience));
  EXPECT_EQ(backlog(subscriber_->All()), unsentKept) << "every unsent row still kept, once";
}

}  // namespace
