// A bench killed in the middle of a sweep, then started again on the same history and broker:
// the sweep it left running is ended as `cut` by the next start, at the time of its last row,
// and the sweeps after it reach the broker. A sweep of a second bench that still runs is left
// alone.
#include <signal.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lab/BenchWithBroker.h"
#include "lab/Subscriber.h"
#include "support/HeadlessRun.h"

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kPatience{30'000};

struct SweepRow {
  std::int64_t id;
  std::int64_t session;
  std::optional<std::string> outcome;
  std::int64_t startedNs;
  std::optional<std::int64_t> endedNs;
};

class LeftOpenRun : public BenchWithBroker<HeadlessRun> {
 protected:
  // The bench on the test's device; publishing to the broker as `b1` unless `publish` is false.
  std::vector<std::string> Arguments(const std::vector<std::string>& more, bool publish = true) {
    const std::filesystem::path script = root_ / "empty.script";
    std::ofstream{script};
    std::vector<std::string> arguments{
        "--headless", "--script",       script.string(), "--port", "COM1=" + device_->DevicePath(),
        "--history",  history_.string()};
    if (publish) arguments.insert(arguments.end(), {"--mqtt", broker_.Url(), "--bench", "b1"});
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  std::vector<SweepRow> Sweeps() const {
    sqlite3* db = nullptr;
    std::vector<SweepRow> rows;
    if (sqlite3_open_v2(history_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* select = nullptr;
      sqlite3_prepare_v2(db, "SELECT id, session, outcome, started_ns, ended_ns FROM sweeps ORDER BY id", -1, &select,
                         nullptr);
      while (select && sqlite3_step(select) == SQLITE_ROW) {
        SweepRow row{sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1), std::nullopt,
                     sqlite3_column_int64(select, 3), std::nullopt};
        if (sqlite3_column_type(select, 2) != SQLITE_NULL)
          row.outcome = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
        if (sqlite3_column_type(select, 4) != SQLITE_NULL) row.endedNs = sqlite3_column_int64(select, 4);
        rows.push_back(row);
      }
      sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return rows;
  }

  std::int64_t Single(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::int64_t value = -1;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_open_v2(history_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) == SQLITE_OK && sqlite3_step(select) == SQLITE_ROW)
      value = sqlite3_column_type(select, 0) == SQLITE_NULL ? -2 : sqlite3_column_int64(select, 0);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value;
  }

  // Waits for the `sweep:` line of the program's `count`th sweep.
  static void AwaitSweeps(LiveProgram& program, int count) {
    for (int i = 0; i < count; ++i) ASSERT_TRUE(program.AwaitLine("sweep: ", kPatience)) << program.Output();
  }

  std::filesystem::path history_ = root_ / "history.sqlite";
};

std::vector<std::int64_t> SweepIdsReceived(const std::vector<Received>& all) {
  std::vector<std::int64_t> ids;
  for (const Received& message : WithTopicEnding(all, "/sweep")) {
    const std::int64_t id = nlohmann::json::parse(message.payload)["id"];
    if (ids.empty() || ids.back() != id) ids.push_back(id);
  }
  return ids;
}

}  // namespace

TEST_F(LeftOpenRun, ASweepLeftRunningByAKillIsCutAtTheNextStartAndLaterSweepsReachTheBroker) {
  Subscriber subscriber(broker_.Port(), "velnor/b1/+/sweep");
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  {
    auto killed = Start(Arguments({"--every", "1s"}));
    ASSERT_TRUE(killed);
    // Sweeps run back to back (each is longer than a second): the second runs now.
    AwaitSweeps(*killed, 1);
    std::this_thread::sleep_for(700ms);
    killed->Signal(SIGKILL);
    killed->Wait();
  }
  std::vector<SweepRow> before = Sweeps();
  ASSERT_EQ(before.size(), 2u);
  ASSERT_FALSE(before[1].outcome) << "the killed sweep was running";
  const std::int64_t lastRowNs = Single("SELECT max(coalesce(stored_ns, requested_ns)) FROM exchanges WHERE sweep = " +
                                        std::to_string(before[1].id));
  ASSERT_GT(lastRowNs, before[1].startedNs) << "the killed sweep had rows";

  auto again = Start(Arguments({"--every", "1s", "--sweeps", "2"}));
  ASSERT_TRUE(again);
  AwaitSweeps(*again, 2);
  const Outcome end = again->Wait();
  EXPECT_EQ(end.status, 0);

  const std::vector<SweepRow> after = Sweeps();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[1].outcome, "cut");
  EXPECT_EQ(after[1].endedNs, lastRowNs) << "ended at the time of its last row";
  EXPECT_EQ(after[2].outcome, "complete");
  EXPECT_EQ(after[3].outcome, "complete");
  // The killed program's session is ended too, at its last row: the cut sweep's.
  EXPECT_EQ(Single("SELECT ended_ns FROM sessions WHERE id = " + std::to_string(after[1].session)), lastRowNs);
  EXPECT_EQ(Single("SELECT count(*) FROM sessions WHERE ended_ns IS NULL"), 0);

  ASSERT_TRUE(subscriber.WaitFor([](const auto& all) { return SweepIdsReceived(all).size() >= 4; }, kPatience))
      << "sweeps received: " << SweepIdsReceived(subscriber.All()).size();
  EXPECT_EQ(SweepIdsReceived(subscriber.All()),
            (std::vector<std::int64_t>{after[0].id, after[1].id, after[2].id, after[3].id}));
  for (const Received& message : WithTopicEnding(subscriber.All(), "/sweep")) {
    const auto sweep = nlohmann::json::parse(message.payload);
    if (sweep["id"] == after[1].id) {
      EXPECT_EQ(sweep["outcome"], "cut");
    }
  }
}

// A publishing bench runs while another program writes sweeps to the same history and is
// killed in the middle of one: the publisher, kept back by that sweep, ends it as `cut` once
// its program has gone, and publishes it, without waiting for a restart.
TEST_F(LeftOpenRun, APublisherKeptBackByTheSweepOfAKilledProgramEndsIt) {
  Subscriber subscriber(broker_.Port(), "velnor/b1/+/sweep");
  ASSERT_TRUE(subscriber.Subscribed(kPatience));
  const std::filesystem::path script = root_ / "long.script";
  std::ofstream(script) << "wait 60000\n";
  auto publisher = Start({"--headless", "--script", script.string(), "--port", "COM1=" + (root_ / "none").string(),
                          "--history", history_.string(), "--mqtt", broker_.Url(), "--bench", "b1"});
  ASSERT_TRUE(publisher);
  {
    auto killed = Start(Arguments({"--every", "1s"}, false));  // the other bench publishes
    ASSERT_TRUE(killed);
    AwaitSweeps(*killed, 1);
    std::this_thread::sleep_for(700ms);
    killed->Signal(SIGKILL);
    killed->Wait();
  }
  ASSERT_TRUE(subscriber.WaitFor([](const auto& all) { return SweepIdsReceived(all).size() >= 2; }, kPatience))
      << "sweeps received: " << SweepIdsReceived(subscriber.All()).size();
  const auto last = nlohmann::json::parse(WithTopicEnding(subscriber.All(), "/sweep").back().payload);
  EXPECT_EQ(last["outcome"], "cut");
  EXPECT_EQ(Sweeps().at(1).outcome, "cut");
  publisher->Signal(SIGTERM);
  EXPECT_EQ(publisher->Wait().status, 0);
}

// A second program that writes the history starts while the first runs a sweep: that sweep,
// whose program runs, is not ended, and comes to its own end.
TEST_F(LeftOpenRun, ASweepOfAProgramThatStillRunsIsLeftAlone) {
  auto first = Start(Arguments({"--every", "1s"}));
  ASSERT_TRUE(first);
  AwaitSweeps(*first, 1);
  std::this_thread::sleep_for(500ms);
  const std::vector<SweepRow> running = Sweeps();
  ASSERT_EQ(running.size(), 2u);
  ASSERT_FALSE(running[1].outcome);

  // Another bench on the same history, with a device of its own that it does not need.
  const Outcome second =
      RunScript("wait 200\n", {"--history", history_.string(), "--mqtt", broker_.Url(), "--bench", "b2"});
  EXPECT_EQ(second.status, 0) << second.err;
  const std::vector<SweepRow> meanwhile = Sweeps();
  ASSERT_GE(meanwhile.size(), 2u);
  EXPECT_NE(meanwhile[1].outcome, "cut") << "ended by the second program";

  AwaitSweeps(*first, 2);
  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait().status, 0);
  const std::vector<SweepRow> after = Sweeps();
  EXPECT_EQ(after[1].outcome, "complete");
}
