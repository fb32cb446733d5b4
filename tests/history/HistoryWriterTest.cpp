// The history's writer and its rules, in process, on real SQLite files.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>

#include <gtest/gtest.h>

#include "history/HistoryCommits.h"
#include "history/HistoryFile.h"
#include "history/HistoryQueries.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryTime.h"
#include "history/HistoryWriter.h"
#include "history/SizeLimit.h"
#include "platform/process/Clock.h"
#include "schedule/SweepSchedule.h"
#include "vocabulary/TimeText.h"

namespace fs = std::filesystem;

namespace {

// Ends the running sweep and returns the id its report got, once the writer committed it (the
// window thread's message of the commit, taken here by waiting for the writer).
std::optional<std::int64_t> EndSweep(HistoryRecorder& recorder, HistoryWriter& writer, SweepOutcome outcome) {
  // The outer optional tells "never reported" apart from "reported with no id".
  std::optional<std::optional<std::int64_t>> reported;
  recorder.SweepEnded(outcome, [&](std::optional<std::int64_t> id) { reported = id; });
  // The report is made once the commit is done and OnCommitted is called, so the order here is
  // commit, then OnCommitted, then check.
  writer.CommitAndWait(0);
  recorder.OnCommitted();
  EXPECT_TRUE(reported) << "reported once committed";
  return reported.value_or(std::nullopt);
}

class HistoryFolder : public ::testing::Test {
 protected:
  HistoryFolder() {
    // mkdtemp replaces the X's in place in the buffer, so `pattern` then names a new folder unique
    // to this test.
    std::string pattern = (fs::temp_directory_path() / "velnor-history-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary directory";
    folder_ = pattern;
  }
  ~HistoryFolder() override {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing in the destructor.
    fs::remove_all(folder_, ignored);
  }

  std::unique_ptr<HistoryRecorder> Recorder(const fs::path& path, std::uint64_t limit = kDefaultHistoryLimit) {
    std::string reason;
    auto db = OpenHistoryForWriting(path.string(), &reason);
    EXPECT_TRUE(db) << reason;
    if (!db) return nullptr;
    // The recorder takes ownership of the writer, and writer_ only borrows it for CommitAndWait,
    // so it is usable only while that recorder lives. Passing commits_ lets watches made in a test
    // hear of this writer's commits.
    auto writer = std::make_unique<HistoryWriter>(std::move(*db), limit, nullptr, nullptr, &commits_);
    writer_ = writer.get();
    return std::make_unique<HistoryRecorder>(std::move(writer), path.string(), "bench", "1.0.0");
  }

  static std::int64_t Count(const fs::path& path, const char* sql) {
    std::string reason;
    auto db = OpenHistoryForReading(path.string(), &reason);
    EXPECT_TRUE(db) << reason;
    // -1 stands for a file that cannot be opened or a query without an integer result.
    return db ? db->QueryInteger(sql).value_or(-1) : -1;
  }

  fs::path folder_;
  HistoryCommits commits_;           // what the recorders' writers tell of their commits
  HistoryWriter* writer_ = nullptr;  // the writer of the latest recorder made
};

TEST_F(HistoryFolder, ANewHistoryIsMarkedAndItsRequestsEndAsTheyEnded) {
  // The "deep" folder does not exist yet, so opening the history for writing must create it.
  const fs::path path = folder_ / "deep" / "h.sqlite";
  {
    auto recorder = Recorder(path);
    ASSERT_TRUE(recorder);
    // Port number 3 is read back as "COM3", and the shared text is kept as the row's device.
    const PortOfRequest port{3, std::make_shared<const std::string>("usb:0403:6001:serial=A1")};
    const std::uint8_t frame[] = {2, 0x10, 0xF0};
    recorder->Requested(0, Trigger::Button, port);
    recorder->FrameStored(frame, sizeof frame);
    recorder->Requested(1, Trigger::Key, port);
    recorder->Requested(2, Trigger::Key, port);  // supersedes 1
    recorder->TimedOut();
    recorder->FrameStored(frame, 2);  // late: a row of its own
    recorder->SweepStarted(3);
    recorder->Requested(0, Trigger::Sweep, port);
    // The sweep's open request ends as port-gone, and the sweep is then ended as cut with id 1.
    recorder->PortGone();
    EXPECT_EQ(EndSweep(*recorder, *writer_, SweepOutcome::Cut), 1);
    // An MQTT request without a port is kept with an empty port text, which is the double space in
    // its expected row.
    recorder->Requested(5, Trigger::Mqtt, {});
  }  // the end: 5 is `ended`
  std::string reason;
  auto db = OpenHistoryForReading(path.string(), &reason);
  ASSERT_TRUE(db) << reason;
  // The application id and user version mark the file as a history of the first schema version.
  EXPECT_EQ(db->QueryInteger("PRAGMA application_id"), 0x564C4E52);
  EXPECT_EQ(db->QueryInteger("PRAGMA user_version"), 1);
  EXPECT_EQ(db->QueryInteger("PRAGMA auto_vacuum"), 2) << "incremental";
  std::vector<std::string> rows;
  ASSERT_TRUE(ForEachExchange(
      *db, {},
      [&](const ExchangeRowView& row) {
        rows.push_back(std::string(row.sensor) + " " + std::string(row.trigger) + " " + std::string(row.outcome) + " " +
                       std::string(row.port) + " " + std::to_string(row.frame.size()) + " " +
                       (row.sweep ? std::to_string(*row.sweep) : "-") + (row.storedNs ? " stored" : ""));
        return true;
      },
      &reason));
  // One row per request in order. The superseded and timed-out requests carry no frame. The late
  // frame has a row of its own with size 2, and only the sweep's request shows sweep 1.
  const std::vector<std::string> expected = {"0 button frame COM3 3 - stored", "1 key superseded COM3 0 -",
                                             "2 key timeout COM3 0 -",         "2 key frame COM3 2 - stored",
                                             "0 sweep port-gone COM3 0 1",     "5 mqtt ended  0 -"};
  EXPECT_EQ(rows, expected);
  // The one session is ended when the recorder is destroyed, and it carries the host name given to
  // the recorder.
  EXPECT_EQ(db->QueryInteger("SELECT count(*) FROM sessions WHERE ended_ns IS NOT NULL AND host = 'bench'"), 1);
}

// A frame's time is its request's plus the time between them on the window thread's clock (a
// manual clock here): never the wall clock read again, which may have been set back meanwhile,
// nor the processor's counter. A late answer counts from its own request too.
TEST_F(HistoryFolder, AFramesTimeIsItsRequestsPlusTheMonotonicTimeBetweenThem) {
  const fs::path path = folder_ / "clock.sqlite";
  {
    std::string reason;
    auto db = OpenHistoryForWriting(path.string(), &reason);
    ASSERT_TRUE(db) << reason;
    // A ManualClock only moves when Advance is called, so the gaps between calls are exact.
    ManualClock clock;
    HistoryRecorder recorder(std::make_unique<HistoryWriter>(std::move(*db), kDefaultHistoryLimit, nullptr),
                             path.string(), "bench", "1.0.0", &clock);
    const std::uint8_t frame[] = {1, 7};
    recorder.Requested(0, Trigger::Button, {1, nullptr});
    clock.Advance(std::chrono::milliseconds(40));
    recorder.FrameStored(frame, sizeof frame);
    recorder.Requested(1, Trigger::Button, {1, nullptr});
    clock.Advance(std::chrono::milliseconds(300));
    recorder.TimedOut();
    clock.Advance(std::chrono::milliseconds(1700));
    // 300 ms plus 1700 ms means this frame is stored 2000 ms after request 1.
    recorder.FrameStored(frame, sizeof frame);  // late: 2 s after its request
  }
  std::string reason;
  auto db = OpenHistoryForReading(path.string(), &reason);
  ASSERT_TRUE(db) << reason;
  std::vector<std::int64_t> waits;
  ASSERT_TRUE(ForEachExchange(
      *db, {},
      [&](const ExchangeRowView& row) {
        if (row.storedNs) waits.push_back(*row.storedNs - row.requestedNs);
        return true;
      },
      &reason));
  // Only rows with a stored time count: 40 ms for the first frame, and 2 s for the late one
  // measured from its own request.
  EXPECT_EQ(waits, (std::vector<std::int64_t>{40'000'000, 2'000'000'000}));
}

TEST_F(HistoryFolder, AFileThatIsNotAHistoryIsRefusedAndLeftAlone) {
  struct Case {
    const char* name;
    std::string content;
  };
  std::string otherDatabase;
  {
    const fs::path other = folder_ / "other.sqlite";
    std::string reason;
    // A real SQLite file made by another schema; its bytes are read afterwards to check that
    // refusing it changed nothing.
    auto db = SqliteConnection::Open(other.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &reason);
    ASSERT_TRUE(db.Execute("CREATE TABLE t(x)"));
    // Assigning an empty connection closes the file before its bytes are read.
    db = SqliteConnection();
    std::ifstream in(other, std::ios::binary);
    otherDatabase.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Plain text, a file holding only the opening words of an SQLite header, and a complete foreign
  // database.
  const Case cases[] = {{"text", "hello\n"}, {"short", "SQLite format 3"}, {"another program's", otherDatabase}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder_ / (std::string(c.name) + ".sqlite");
    std::ofstream(path, std::ios::binary) << c.content;
    std::string reason;
    EXPECT_FALSE(OpenHistoryForWriting(path.string(), &reason));
    EXPECT_NE(reason.find("not a Velnor history"), std::string::npos) << reason;
    std::ifstream in(path, std::ios::binary);
    // The file must be byte for byte as written, with no -wal file beside it, so a refusal leaves
    // the disk untouched.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content);
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
  }
  // An empty file is made a history.
  const fs::path empty = folder_ / "empty.sqlite";
  // A zero-byte file has nothing to lose, so it is accepted and made a history.
  std::ofstream(empty).close();
  std::string reason;
  EXPECT_TRUE(OpenHistoryForWriting(empty.string(), &reason)) << reason;
}

TEST_F(HistoryFolder, TheLimitTakesTheOldestSweepsFirstAndTheFileStaysWithinIt) {
  const fs::path path = folder_ / "small.sqlite";
  // 512 KiB, well below the 200 × 30 × 255 bytes (about 1.5 MB) of frames written, so old sweeps
  // must be dropped.
  const std::uint64_t limit = 512 << 10;
  std::uint8_t frame[255];
  for (int i = 0; i < 255; ++i) frame[i] = static_cast<std::uint8_t>(i);
  // The first byte is the length, so the frame is the length byte and 254 samples.
  frame[0] = 254;
  std::int64_t lastSweep = 0;
  {
    auto recorder = Recorder(path, limit);
    ASSERT_TRUE(recorder);
    for (int sweep = 0; sweep < 200; ++sweep) {
      recorder->SweepStarted(1);
      for (int s = 0; s < 30; ++s) {
        recorder->Requested(s, Trigger::Sweep, {1, nullptr});
        recorder->FrameStored(frame, sizeof frame);
      }
      // Each sweep's reported id is kept, so the last one must be 200.
      lastSweep = EndSweep(*recorder, *writer_, SweepOutcome::Complete).value_or(0);
      ASSERT_FALSE(recorder->Failed()) << recorder->FailureText();
      // The file is checked after every sweep and not only at the end.
      EXPECT_LE(fs::file_size(path), limit) << "after sweep " << sweep;
    }
  }
  EXPECT_EQ(lastSweep, 200);
  EXPECT_LE(fs::file_size(path), limit);
  const std::int64_t oldest = Count(path, "SELECT min(id) FROM sweeps");
  EXPECT_GT(oldest, 1) << "the oldest went";
  EXPECT_EQ(Count(path, "SELECT max(id) FROM sweeps"), 200) << "the newest stayed";
  // No exchange may point at a sweep that has been dropped.
  EXPECT_EQ(Count(path, "SELECT count(*) FROM exchanges WHERE sweep < (SELECT min(id) FROM sweeps)"), 0);
  // A count divisible by 30 shows that sweeps are dropped whole and never partly.
  EXPECT_EQ(Count(path, "SELECT count(*) FROM exchanges") % 30, 0) << "whole sweeps go";
  // More than 300 rows means more than ten sweeps are still kept within the limit.
  EXPECT_GT(Count(path, "SELECT count(*) FROM exchanges"), 300);
}

// A writer that gives up in the middle of a sweep (its disk nearly full) ends that sweep as
// cut, and the session, once the file takes that much again (here: room made before the end).
TEST_F(HistoryFolder, AWriterThatGivesUpInASweepEndsItAsCut) {
  const fs::path small = folder_ / "small";
  fs::create_directories(small);
  // Mounting a 2 MiB tmpfs needs root; without it the test fails here with the system's reason.
  ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m"), 0) << "needs root: " << std::strerror(errno);
  struct Unmount {
    fs::path path;
    // MNT_DETACH unmounts even while files on it are still open.
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  // 64 KiB of ballast fills part of the disk and is removed later to make room for the closing
  // writes.
  std::ofstream(small / "ballast", std::ios::binary) << std::string(64 << 10, 'x');
  const fs::path path = small / "h.sqlite";
  std::uint8_t frame[255];
  for (int i = 0; i < 255; ++i) frame[i] = static_cast<std::uint8_t>(i * 13);
  frame[0] = 254;
  {
    auto recorder = Recorder(path);
    ASSERT_TRUE(recorder);
    recorder->SweepStarted(1);
    // Writes until the recorder reports failure; 100000 requests bound the loop if the disk never
    // fills.
    for (int n = 0; n < 100'000 && !recorder->Failed(); ++n) {
      recorder->Requested(n % 30, Trigger::Sweep, {1, nullptr});
      recorder->FrameStored(frame, sizeof frame);
      // A commit after every 30th frame puts each completed batch on disk before the failure.
      if (n % 30 == 29) writer_->CommitAndWait(0);
    }
    ASSERT_TRUE(recorder->Failed()) << "the file system never filled";
    EXPECT_NE(recorder->FailureText().find("full"), std::string::npos) << recorder->FailureText();
    // Freeing the ballast before the recorder is destroyed gives the cut sweep and the session's
    // end room to be written.
    fs::remove(small / "ballast");
  }
  EXPECT_EQ(Count(path, "SELECT count(*) FROM sweeps WHERE outcome IS NULL"), 0) << "a sweep left running";
  EXPECT_EQ(Count(path, "SELECT count(*) FROM sweeps WHERE outcome = 'cut'"), 1);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM sessions WHERE ended_ns IS NULL"), 0);
  // More than 30 rows of sweep 1 shows that batches committed before the failure survive.
  EXPECT_GT(Count(path, "SELECT count(*) FROM exchanges WHERE sweep = 1"), 30) << "what was committed is kept";
}

// The lab's publisher sends a row as soon as the writer says it committed it: a frame's row is
// committed without a flush, and every watch that still exists hears of it.
TEST_F(HistoryFolder, AStoredFramesRowIsCommittedUnaskedAndTheCommitAnnounced) {
  const fs::path path = folder_ / "h.sqlite";
  auto recorder = Recorder(path);
  ASSERT_TRUE(recorder);
  std::mutex mutex;
  std::condition_variable announced;
  int commits = 0;
  // Counts announcements under the mutex and wakes the waiting loop below.
  HistoryCommitWatch watch(commits_, [&] {
    std::lock_guard lock(mutex);
    ++commits;
    announced.notify_all();
  });
  std::atomic<int> heardAfterItsEnd{0};
  // This watch is made and destroyed at once, so any call to it would be a commit heard after its
  // end.
  std::make_unique<HistoryCommitWatch>(commits_, [&] { ++heardAfterItsEnd; }).reset();

  const std::uint8_t frame[] = {2, 0x10, 0xF0};
  // The device text is unique to this row, so the query below finds it alone.
  recorder->Requested(4, Trigger::Key, {1, std::make_shared<const std::string>("tty:pts/7")});
  recorder->FrameStored(frame, sizeof frame);
  // Each announcement is looked into until one follows the row's commit; the recorder is
  // never asked to commit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int seen = 0;
  bool committed = false;
  while (!committed) {
    std::unique_lock lock(mutex);
    // wait_until returns false at the deadline if no announcement newer than the last one seen has
    // come.
    ASSERT_TRUE(announced.wait_until(lock, deadline, [&] { return commits > seen; })) << "no commit announced";
    seen = commits;
    lock.unlock();
    // Read from a separate connection after each announcement. The loop goes on because an
    // announcement can come before this row's commit.
    committed = Count(path, "SELECT count(*) FROM exchanges WHERE outcome = 'frame' AND device = 'tty:pts/7'") == 1;
  }
  EXPECT_EQ(heardAfterItsEnd, 0);
}

TEST(HistoryWords, SizesIntervalsAndTimes) {
  // K, M and G multiply by 2 to the power 10, 20 and 30.
  EXPECT_EQ(ParseHistoryLimit("500M"), std::uint64_t{500} << 20);
  EXPECT_EQ(ParseHistoryLimit("2G"), std::uint64_t{2} << 30);
  EXPECT_EQ(ParseHistoryLimit("64K"), std::uint64_t{64} << 10);
  // Refused: empty text, a unit without a number, a number without a unit, an unknown unit, a
  // two-letter unit, a negative size, and 63K, while 64K is taken.
  for (const char* bad : {"", "M", "1", "12Q", "1MB", "-1G", "63K"}) EXPECT_FALSE(ParseHistoryLimit(bad)) << bad;

  // A bare number counts seconds, and s, m and h are taken. Zero, fractions, signs, days, spaces
  // and upper-case units are refused.
  EXPECT_EQ(ParseRepeatInterval("90"), std::chrono::seconds(90));
  EXPECT_EQ(ParseRepeatInterval("90s"), std::chrono::seconds(90));
  EXPECT_EQ(ParseRepeatInterval("10m"), std::chrono::seconds(600));
  EXPECT_EQ(ParseRepeatInterval("2h"), std::chrono::seconds(7200));
  for (const char* bad : {"", "0", "0s", "s", "1.5", "-1", "2d", "1 s", "1S"})
    EXPECT_FALSE(ParseRepeatInterval(bad)) << bad;

  // UtcText writes milliseconds and a Z. ParseIsoTime reads a Z, a numeric offset, two fraction
  // digits or no seconds at all, and the last three forms here all give the same instant, the
  // +01:00 form being one hour ahead on the face.
  EXPECT_EQ(UtcText(1797084180120000000), "2026-12-12T14:03:00.120Z");
  EXPECT_EQ(ParseIsoTime("2026-12-12T14:03:00.120Z"), 1797084180120000000);
  EXPECT_EQ(ParseIsoTime("2026-12-12T15:03:00.12+01:00"), 1797084180120000000);
  EXPECT_EQ(ParseIsoTime("2026-12-12T14:03Z"), 1797084180000000000);
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // With TZ set to UTC, a time without an offset is read as local time and so equals the Z form.
  EXPECT_EQ(ParseIsoTime("2026-12-12T14:03:00"), 1797084180000000000) << "local time";
  EXPECT_EQ(ParseIsoTime("2026-12-12"), 1797033600000000000);
  // Years outside the range int64 nanoseconds can hold are clamped to its ends rather than
  // refused.
  EXPECT_EQ(ParseIsoTime("9999-12-31T00:00Z"), std::numeric_limits<std::int64_t>::max()) << "the clock's latest";
  EXPECT_EQ(ParseIsoTime("1000-01-01T00:00Z"), std::numeric_limits<std::int64_t>::min()) << "the clock's earliest";
  // The largest int64 nanosecond value parses exactly, and the whole second before it parses to
  // its own round value.
  EXPECT_EQ(ParseIsoTime("2262-04-11T23:47:16.854775807Z"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(ParseIsoTime("2262-04-11T23:47:15Z"), 9223372035000000000);
  // Refused: year only, a bad month or hour, a trailing letter, days beyond the month's length, a
  // four-digit year below the clamped range, an impossible offset and an unfinished offset.
  for (const char* bad : {"", "2026", "2026-13-01", "2026-12-12T25:00", "2026-12-12T14:03:00X", "yesterday",
                          "2026-02-29", "2026-02-31", "0999-12-31", "2026-12-12T14:03+99:99", "2026-12-12T14:03+01:"})
    EXPECT_FALSE(ParseIsoTime(bad)) << bad;
}

}  // namespace
