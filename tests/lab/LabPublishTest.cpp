// The lab against a real mosquitto broker: what a subscriber receives from a history, with the
// broker there, away, refusing the login, behind TLS, and across a restart of the lab.
#include <set>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lab/Broker.h"
#include "lab/Lab.h"
#include "lab/Subscriber.h"
#include "lab/TestHistory.h"
#include "platform/process/Clock.h"
#include "platform/window/Runtime.h"
#include "res/ProgramResourceProvider.h"
#include "support/ScopedWorkDir.h"
#include "support/TestHost.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kPatience{20'000};

class LabPublish : public ::testing::Test {
 protected:
  LabOptions Options(const Broker& broker, const std::string& user = "") {
    LabOptions options;
    options.broker = *ParseBrokerUrl(broker.Url(user), nullptr);
    options.bench = "bench-1";
    return options;
  }

  std::unique_ptr<Lab> StartLab(const LabOptions& options) {
    Lab::Hooks hooks;
    hooks.stateChanged = [this](const LabState& state) { states_.push_back(state); };
    Lab::Tuning tuning;
    tuning.firstRetry = milliseconds(100);
    tuning.lastRetry = milliseconds(400);
    std::string error;
    auto lab = Lab::Start(options, history_.Path(), hooks, &error, tuning);
    EXPECT_TRUE(lab) << error;
    return lab;
  }

  // Lets the window thread run until `done` holds, at most kPatience.
  bool PumpUntil(const std::function<bool()>& done) { return runtime_.PumpUntil(done, clock_.Now() + kPatience); }
  bool AwaitState(bool connected) {
    return PumpUntil([&] { return !states_.empty() && states_.back().connected == connected; });
  }

  // Every exchange id received, in the order first received, and whether any came again.
  static std::vector<std::int64_t> ExchangeIds(const std::vector<Received>& all) {
    std::vector<std::int64_t> ids;
    std::set<std::int64_t> seen;
    for (const Received& r : WithTopicEnding(all, "/exchange")) {
      const std::int64_t id = nlohmann::json::parse(r.payload)["id"];
      if (seen.insert(id).second) ids.push_back(id);
    }
    return ids;
  }
  static std::vector<std::int64_t> Ascending(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> ids;
    for (std::int64_t id = from; id <= to; ++id) ids.push_back(id);
    return ids;
  }
  static std::function<bool(const std::vector<Received>&)> ExchangesUpTo(std::int64_t last) {
    return [last](const std::vector<Received>& all) {
      const auto ids = ExchangeIds(all);
      return !ids.empty() && ids.back() >= last;
    };
  }

  ScopedWorkDir dir_;
  TestHost host_;
  RealClock clock_;
  Runtime runtime_{host_, clock_, ProgramResources(), "velnor"};
  TestHistory history_{dir_.Path() / "history.sqlite"};
  std::vector<LabState> states_;
};

TEST_F(LabPublish, EveryExchangeOfASweepThenTheSweepThenTheRetainedStatus) {
  Broker broker(dir_.Path() / "broker");
  ASSERT_TRUE(broker.Start());
  Subscriber subscriber(broker.Port());
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  const std::int64_t sweep = history_.AddSweep(30);
  const std::int64_t timeout = history_.AddExchange("timeout");

  auto lab = StartLab(Options(broker));
  ASSERT_TRUE(AwaitState(true));
  ASSERT_TRUE(subscriber.WaitFor(
      [](const std::vector<Received>& all) {
        return WithTopicEnding(all, "/exchange").size() >= 31 && !WithTopicEnding(all, "/sweep").empty();
      },
      kPatience));
  const std::vector<Received> all = subscriber.All();
  const auto exchanges = WithTopicEnding(all, "/exchange");
  ASSERT_EQ(exchanges.size(), 31u);
  for (std::size_t i = 0; i < 30; ++i) {
    const Received& r = exchanges[i];
    EXPECT_EQ(r.topic, "velnor/bench-1/COM1/exchange");
    const auto payload = nlohmann::json::parse(r.payload);
    EXPECT_EQ(payload["id"], static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(payload["sweep"], sweep);
    EXPECT_EQ(payload["trigger"], "sweep");
    EXPECT_EQ(payload["outcome"], "frame");
    EXPECT_EQ(payload["device"], "tty:pts/7");
    EXPECT_EQ(payload["sensor"], std::string(1, "0123456789ABCDEFGHIJKLMNOPQRST"[i]));
    const auto frame = TestFrame(static_cast<int>(i));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", frame[0], frame[1], frame[2], frame[3]);
    EXPECT_EQ(payload["frame"], hex);
    EXPECT_TRUE(payload["stored"].is_string());
  }
  const auto last = nlohmann::json::parse(exchanges[30].payload);
  EXPECT_EQ(last["id"], timeout);
  EXPECT_TRUE(last["stored"].is_null());
  EXPECT_TRUE(last["frame"].is_null());
  EXPECT_TRUE(last["sweep"].is_null());

  // The sweep's message comes after the last of its exchanges.
  std::size_t sweepAt = 0, lastOfSweepAt = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].topic.ends_with("/sweep")) sweepAt = i;
    if (all[i].topic.ends_with("/exchange") && nlohmann::json::parse(all[i].payload)["id"] == 30) lastOfSweepAt = i;
  }
  EXPECT_GT(sweepAt, lastOfSweepAt);
  EXPECT_EQ(all[sweepAt].topic, "velnor/bench-1/COM1/sweep");
  const auto sweepPayload = nlohmann::json::parse(all[sweepAt].payload);
  EXPECT_EQ(sweepPayload["id"], sweep);
  EXPECT_EQ(sweepPayload["outcome"], "complete");
  EXPECT_EQ(sweepPayload["frames"], 30);

  // A subscriber that comes later learns the bench's status at once.
  Subscriber late(broker.Port(), "velnor/+/status", "late");
  ASSERT_TRUE(late.WaitFor([](const auto& got) { return !got.empty(); }, kPatience));
  EXPECT_EQ(late.All().front().topic, "velnor/bench-1/status");
  EXPECT_EQ(late.All().front().payload, "online");
  EXPECT_TRUE(late.All().front().retained);

  // The end keeps what the broker has, and says the bench is offline.
  lab.reset();
  EXPECT_EQ(history_.Acknowledged(Options(broker).broker.Key(), "bench-1"), std::make_pair(timeout, sweep));
  ASSERT_TRUE(late.WaitFor([](const auto& got) { return got.back().payload == "offline"; }, kPatience));
}

TEST_F(LabPublish, ABrokerAwayMidRunLosesNothingAndKeepsTheOrder) {
  Broker broker(dir_.Path() / "broker");
  ASSERT_TRUE(broker.Start());
  Subscriber subscriber(broker.Port());
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  auto lab = StartLab(Options(broker));
  ASSERT_TRUE(AwaitState(true));
  history_.AddSweep(30);
  ASSERT_TRUE(subscriber.WaitFor(ExchangesUpTo(30), kPatience));

  broker.Stop();
  ASSERT_TRUE(AwaitState(false));
  EXPECT_NE(states_.back().reason, "");
  for (int i = 0; i < 3; ++i) history_.AddSweep(30);
  history_.AddExchanges(500);
  ASSERT_TRUE(broker.Start());
  ASSERT_TRUE(AwaitState(true));
  ASSERT_TRUE(subscriber.WaitFor(ExchangesUpTo(620), kPatience));
  EXPECT_EQ(ExchangeIds(subscriber.All()), Ascending(1, 620));
  ASSERT_TRUE(
      subscriber.WaitFor([](const auto& all) { return WithTopicEnding(all, "/sweep").size() >= 4; }, kPatience));
}

TEST_F(LabPublish, ARestartSendsOnlyWhatTheBrokerHasNot) {
  Broker broker(dir_.Path() / "broker");
  ASSERT_TRUE(broker.Start());
  Subscriber subscriber(broker.Port());
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  history_.AddSweep(30);
  {
    auto lab = StartLab(Options(broker));
    ASSERT_TRUE(subscriber.WaitFor(ExchangesUpTo(30), kPatience));
  }
  // While the program is not running, the history grows (another program, or this one with
  // the broker away).
  history_.AddSweep(30);
  history_.AddExchanges(1000);
  auto lab = StartLab(Options(broker));
  ASSERT_TRUE(subscriber.WaitFor(ExchangesUpTo(1060), kPatience));
  const auto ids = ExchangeIds(subscriber.All());
  EXPECT_EQ(ids, Ascending(1, 1060));
  EXPECT_EQ(WithTopicEnding(subscriber.All(), "/exchange").size(), 1060u) << "a row was sent twice";
}

TEST_F(LabPublish, ABrokerDownAtTheStartGetsTheBacklogWhenItComes) {
  // The subscriber's session is kept by the broker while it is down.
  Broker broker(dir_.Path() / "broker");
  ASSERT_TRUE(broker.Start());
  Subscriber subscriber(broker.Port());
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  broker.Stop();
  history_.AddSweep(30);
  auto lab = StartLab(Options(broker));
  ASSERT_TRUE(AwaitState(false));
  EXPECT_EQ(states_.back().reason, "connection refused");
  ASSERT_TRUE(broker.Start());
  ASSERT_TRUE(AwaitState(true));
  ASSERT_TRUE(subscriber.WaitFor(ExchangesUpTo(30), kPatience));
}

TEST_F(LabPublish, AHistoryMadeAfterTheStartIsSentOnceItIsThere) {
  Broker broker(dir_.Path() / "broker");
  ASSERT_TRUE(broker.Start());
  Subscriber subscriber(broker.Port());
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  const auto path = dir_.Path() / "later.sqlite";
  Lab::Hooks hooks;
  std::string error;
  auto lab = Lab::Start(Options(broker), path.string(), hooks, &error, Lab::Tuning{});
  ASSERT_TRUE(lab) << error;
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(path)) << "the lab made the history";
  TestHistory later(path);
  later.AddSweep(30);
  ASSERT_TRUE(subscriber.WaitFor(ExchangesUpTo(30), kPatience));
}

TEST_F(LabPublish, AWrongPasswordIsSaidAndARightOneConnects) {
  BrokerSetup setup;
  setup.user = "bench";
  setup.password = "right";
  Broker broker(dir_.Path() / "broker", setup);
  ASSERT_TRUE(broker.Start());
  LabOptions options = Options(broker, "bench");
  options.password = "wrong";
  {
    auto lab = StartLab(options);
    ASSERT_TRUE(AwaitState(false));
    EXPECT_NE(states_.back().reason.find("refused"), std::string::npos) << states_.back().reason;
  }
  states_.clear();
  options.password = "right";
  auto lab = StartLab(options);
  EXPECT_TRUE(AwaitState(true));
}

class LabTls : public LabPublish {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTestAuthority(dir_.Path(), "ca"));
    ASSERT_TRUE(MakeTestAuthority(dir_.Path(), "other-ca"));
    ASSERT_TRUE(MakeServerCertificate(dir_.Path(), "ca"));
    BrokerSetup setup;
    setup.certificate = dir_.Path() / "server.pem";
    setup.key = dir_.Path() / "server.key";
    broker_ = std::make_unique<Broker>(dir_.Path() / "broker", setup);
    ASSERT_TRUE(broker_->Start());
  }
  std::unique_ptr<Broker> broker_;
};

TEST_F(LabTls, TheTestAuthorityIsTrustedAndAnotherIsNot) {
  LabOptions options = Options(*broker_);
  ASSERT_TRUE(options.broker.tls);
  options.caFile = (dir_.Path() / "other-ca.pem").string();
  {
    auto lab = StartLab(options);
    ASSERT_TRUE(AwaitState(false));
    EXPECT_NE(states_.back().reason.find("TLS"), std::string::npos) << states_.back().reason;
  }
  states_.clear();
  options.caFile = (dir_.Path() / "ca.pem").string();
  auto lab = StartLab(options);
  EXPECT_TRUE(AwaitState(true)) << (states_.empty() ? "" : states_.back().reason);
}

TEST_F(LabTls, TheSystemsAuthoritiesDoNotTrustATestAuthority) {
  auto lab = StartLab(Options(*broker_));
  ASSERT_TRUE(AwaitState(false));
  EXPECT_NE(states_.back().reason.find("TLS"), std::string::npos) << states_.back().reason;
}

}  // namespace
