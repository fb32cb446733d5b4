// The history as the program keeps it: real SQLite files written by the real program, real
// signals, a real full file system, and `velnor history` reading them back.
#include <sys/mount.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/Sensors.h"
#include "history/HistoryFile.h"
#include "history/Sqlite.h"
#include "platform/process/Format.h"
#include "reports/SensorBlock.h"
#include "sim/SimDevice.h"
#include "support/HeadlessRun.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One row of the exchanges table as read back. sweep stays empty where the column is NULL, as for
// the button exchange checked at 242, and frame stays empty where no bytes were stored, as for a
// timeout.
struct Row {
  std::string sensor, trigger, outcome, port, device;
  std::optional<std::int64_t> sweep;
  std::vector<std::uint8_t> frame;
};

// On scope exit this detaches the mount at path with MNT_DETACH, so the tmpfs goes away even when
// an ASSERT leaves the test early. The result of umount2 is not checked.
struct Unmount {
  fs::path path;
  ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
};

// Builds on HeadlessRun's root_, Run, Start and WriteConfig. It adds helpers that start simulated
// devices, write scripts, and read the history back through SQLite without changing it.
class HistoryRun : public HeadlessRun {
 protected:
  // Every run of a test writes this one file unless the test replaces the last argument that
  // Arguments returns.
  fs::path History() const { return root_ / "history.sqlite"; }

  // EXPECT rather than ASSERT, so a failed start returns null with the reason logged, and each
  // caller stops on its own ASSERT_TRUE.
  std::unique_ptr<SimDevice> StartDevice(SimOptions options = {}) {
    std::string error;
    auto device = SimDevice::Start(options, &error);
    EXPECT_NE(device, nullptr) << error;
    return device;
  }

  // Each call writes a new script file numbered from scripts_, so a test's second script
  // (script-1.txt) never overwrites its first (script-0.txt). COM1 is mapped to the device, and
  // the history path is kept last because tests swap it through arguments.back().
  std::vector<std::string> Arguments(const SimDevice& device, const std::string& script) {
    const fs::path path = root_ / ("script-" + std::to_string(scripts_++) + ".txt");
    std::ofstream(path, std::ios::binary) << script;
    return {"--headless", "--script",        path.string(), "--port", "COM1=" + device.DevicePath(),
            "--history",  History().string()};
  }

  // Read-only, so checking a history never alters it. On failure the connection is falsy, and the
  // queries built on it yield no rows.
  static SqliteConnection Open(const fs::path& path) {
    std::string reason;
    SqliteConnection db = SqliteConnection::Open(path.string(), SQLITE_OPEN_READONLY, &reason);
    EXPECT_TRUE(db) << reason;
    return db;
  }

  // Rows come in the order they were inserted (by id). The `query &&` test ends the loop at once
  // if the statement could not be prepared.
  static std::vector<Row> Exchanges(const fs::path& path) {
    SqliteConnection db = Open(path);
    std::vector<Row> rows;
    SqliteStatement query(db, "SELECT sensor, trigger, outcome, port, device, sweep, frame FROM exchanges ORDER BY id");
    while (query && query.Step() == SQLITE_ROW) {
      Row row{std::string(query.Text(0)),
              std::string(query.Text(1)),
              std::string(query.Text(2)),
              std::string(query.Text(3)),
              std::string(query.Text(4)),
              std::nullopt,
              {}};
      // A NULL sweep column is left as nullopt, so tests can tell "no sweep" apart from sweep 0.
      if (!query.IsNull(5)) row.sweep = query.Integer(5);
      const auto frame = query.Blob(6);
      row.frame.assign(frame.begin(), frame.end());
      rows.push_back(std::move(row));
    }
    return rows;
  }

  static std::vector<std::string> SweepOutcomes(const fs::path& path) {
    SqliteConnection db = Open(path);
    std::vector<std::string> outcomes;
    // A sweep whose outcome is still NULL reads as "running", so an unfinished sweep shows up in
    // the compared vector instead of as an empty string.
    SqliteStatement query(db, "SELECT coalesce(outcome, 'running') FROM sweeps ORDER BY id");
    while (query && query.Step() == SQLITE_ROW) outcomes.emplace_back(query.Text(0));
    return outcomes;
  }

  // The first 255 bytes of what the device sent, which is the most the history keeps for one
  // frame. A 300-byte reply keeps bytes 0..254, and a 13-byte reply keeps all 13.
  static std::vector<std::uint8_t> Stored(const SentFrame& sent) {
    return {sent.bytes.begin(),
            sent.bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(sent.bytes.size(), 255))};
  }

  // Polls every 5 ms for up to 30 s and returns quietly on timeout, so the caller's later
  // assertions are what report a shortfall.
  static void WaitForFrames(const SimDevice& device, std::size_t count) {
    const auto start = std::chrono::steady_clock::now();
    while (device.Sent().size() < count && std::chrono::steady_clock::now() - start < 30s)
      std::this_thread::sleep_for(5ms);
  }

  int scripts_ = 0;
};

TEST_F(HistoryRun, ASweepKeepsThirtyFramesAndGivesBackItsFileByteForByte) {
  auto device = StartDevice();
  ASSERT_TRUE(device);
  // Port 1 at 115200, which Arguments maps to the simulated device; PortsRun shows "2;115200;…"
  // after COM2 at 115200 is chosen.
  WriteConfig("1;115200;0;250;");
  // The click on 1006 sets off the sweep whose rows are checked below, and await-box waits up to
  // 20000 ms for its box.
  const Outcome run = Run(Arguments(*device, "click 1006\nawait-box 20000\n"));
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.out, "box: Receive data complete!\n");

  const std::vector<Row> rows = Exchanges(History());
  const std::vector<SentFrame> sent = device->Sent();
  ASSERT_EQ(rows.size(), 30u);
  ASSERT_EQ(sent.size(), 30u);
  // Rows and sent frames are paired by index, so this relies on the history storing frames in the
  // order the device sent them.
  for (int s = 0; s < kSensorCount; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(rows[s].sensor, std::string(1, SensorChar(s)));
    EXPECT_EQ(rows[s].trigger, "sweep");
    EXPECT_EQ(rows[s].outcome, "frame");
    EXPECT_EQ(rows[s].port, "COM1");
    EXPECT_EQ(rows[s].device, device->DevicePath()) << "the path given with --port";
    EXPECT_EQ(rows[s].sweep, 1);
    // Each stored blob must equal the sent reply cut to 255 bytes.
    EXPECT_EQ(rows[s].frame, Stored(sent[s]));
  }
  EXPECT_EQ(SweepOutcomes(History()), std::vector<std::string>{"complete"});

  // Rebuilds sweep 1's file from the history alone, and compares it byte for byte with the file
  // the sweep itself wrote.
  const Outcome file = Run({"history", "--history", History().string(), "sweep-file", "1", "again.txt"});
  EXPECT_EQ(file.status, 0) << file.err;
  ASSERT_TRUE(WorkFile("SensorAllData.txt"));
  EXPECT_EQ(WorkFile("again.txt"), WorkFile("SensorAllData.txt"));

  const Outcome listing = Run({"history", "--history", History().string(), "sweeps"});
  EXPECT_EQ(listing.status, 0) << listing.err;
  // The listing line starts with the sweep id and ends with the outcome and the frame count.
  EXPECT_NE(listing.out.find(" complete 30\n"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.rfind("1 ", 0), 0u) << listing.out;

  // "-" sends the CSV to standard output, and the header ends at the first CRLF.
  const Outcome csv = Run({"history", "--history", History().string(), "export", "--sensor", "B", "-"});
  EXPECT_EQ(csv.status, 0) << csv.err;
  const auto header = csv.out.find("\r\n");
  ASSERT_NE(header, std::string::npos);
  EXPECT_EQ(csv.out.substr(0, 60), "requested_utc,stored_utc,port,device,sensor,trigger,sweep,ou");
  const std::string row = csv.out.substr(header + 2);
  // Exactly one newline after the header means exactly one data row for sensor B.
  EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1) << "one row of sensor B";
  EXPECT_NE(row.find(",COM1," + device->DevicePath() + ",B,sweep,1,frame,"), std::string::npos) << row;
  // Nine leading columns (requested_utc through the frame length) give 8 commas, and each of the
  // 255 byte columns adds one, so 263 in all, whatever the frame's length.
  EXPECT_EQ(std::count(row.begin(), row.end(), ','), 8 + 255);
}

TEST_F(HistoryRun, ASilentSensorIsATimeoutAndAPullOutIsPortGoneAndCut) {
  {
    SimOptions options;
    // Sensors 8 and above never answer. The history then holds sensors 0..7 as frames and one
    // timeout row for sensor 8, and the sweep still counts as complete.
    for (int s = 8; s < kSensorCount; ++s) options.silentSensors.insert(s);
    auto device = StartDevice(options);
    ASSERT_TRUE(device);
    WriteConfig("1;115200;0;250;");
    const Outcome run = Run(Arguments(*device, "click 1006\nawait-box 20000\n"));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Row> rows = Exchanges(History());
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[8].sensor, "8");
    EXPECT_EQ(rows[8].outcome, "timeout");
    EXPECT_TRUE(rows[8].frame.empty());
    EXPECT_EQ(SweepOutcomes(History()), std::vector<std::string>{"complete"});
  }
  {
    SimOptions options;
    options.replyDelay = 100ms;  // well inside the time-out, so a request waits when the port goes
    auto device = StartDevice(options);
    ASSERT_TRUE(device);
    const fs::path history = root_ / "pulled.sqlite";
    auto arguments = Arguments(*device, "click 1006\nawait-box 30000\n");
    // A separate history, so this run's rows do not add to the file of the block above.
    arguments.back() = history.string();
    auto program = Start(arguments);
    ASSERT_TRUE(program);
    WaitForFrames(*device, 5);
    std::this_thread::sleep_for(120ms);  // stored, and the next sensor asked for
    // Unplugging while a request is outstanding makes that request's row port-gone and the sweep
    // cut.
    device->Unplug();
    const Outcome run = program->Wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("box: The serial port has gone"), std::string::npos) << run.out;
    const std::vector<Row> rows = Exchanges(history);
    ASSERT_GE(rows.size(), 5u) << run.out;
    EXPECT_EQ(rows.back().outcome, "port-gone");
    // Every row before the last is a normal frame; only the request pending at the unplug differs.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i].outcome, "frame");
    EXPECT_EQ(SweepOutcomes(history), std::vector<std::string>{"cut"});
  }
}

TEST_F(HistoryRun, KilledRightAfterASweepEndsEveryRowIsThereAndTheFileIsSound) {
  auto device = StartDevice();
  ASSERT_TRUE(device);
  WriteConfig("1;115200;0;250;");
  // The long wait keeps the program alive after the sweep, so the kill lands between the sweep's
  // end and any exit.
  auto program = Start(Arguments(*device, "click 1006\nwait 60000\n"));
  ASSERT_TRUE(program);
  ASSERT_TRUE(program->AwaitLine("box: Receive data complete!", 30s)) << program->Output();
  // No handler runs on SIGKILL, so what follows checks only what had already reached the file.
  program->Signal(SIGKILL);
  const Outcome run = program->Wait();
  EXPECT_EQ(run.signal, SIGKILL);

  // Every frame whose block is in the file has its row (30, unless a busy machine let a
  // sensor time out), and the file comes back from them.
  const auto file = WorkFile("SensorAllData.txt");
  ASSERT_TRUE(file);
  std::size_t frames = 0;
  for (const Row& row : Exchanges(History())) frames += row.outcome == "frame";
  // Each block in SensorAllData.txt holds one '[', so this counts the blocks the file holds.
  EXPECT_EQ(frames, static_cast<std::size_t>(std::count(file->begin(), file->end(), '[')));
  EXPECT_EQ(SweepOutcomes(History()), std::vector<std::string>{"complete"});
  EXPECT_EQ(Run({"history", "--history", History().string(), "sweep-file", "1", "again.txt"}).status, 0);
  EXPECT_EQ(WorkFile("again.txt"), file);
  SqliteConnection db = Open(History());
  // integrity_check returns a single row "ok" for a sound database.
  SqliteStatement check(db, "PRAGMA integrity_check");
  ASSERT_TRUE(check && check.Step() == SQLITE_ROW);
  EXPECT_EQ(check.Text(0), "ok");
}

TEST_F(HistoryRun, EachStopSignalCutsTheSweepAndLosesNothingBefore) {
  // The same steps for each signal. The history is removed each time so one signal's rows never
  // mix with the next.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    SimOptions options;
    options.replyDelay = 30ms;
    auto device = StartDevice(options);
    ASSERT_TRUE(device);
    WriteConfig("1;115200;0;250;");
    fs::remove(History());
    // Control 1015 first gives one button exchange outside any sweep, then 1006 starts the sweep
    // that the signal cuts.
    auto program = Start(Arguments(*device, "click 1015\nwait 600\nclick 1006\nwait 60000\n"));
    ASSERT_TRUE(program);
    // Six frames are the button's one plus five of the sweep.
    WaitForFrames(*device, 6);
    std::this_thread::sleep_for(100ms);  // the sixth is stored
    // Read before the signal, so the count at 245 may exceed stored frames by the one still in
    // flight.
    const std::size_t sent = device->Sent().size();
    program->Signal(signal);
    const Outcome run = program->Wait();
    EXPECT_EQ(run.status, 0) << "ends as the end of the commands does";
    // The signal ends the run like the end of the script, with exit status 0 and no death by
    // signal.
    EXPECT_EQ(run.signal, 0);

    const std::vector<Row> rows = Exchanges(History());
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[0].trigger, "button");
    EXPECT_EQ(rows[0].outcome, "frame");
    EXPECT_FALSE(rows[0].sweep);
    std::size_t frames = 0;
    for (const Row& row : rows) frames += row.outcome == "frame";
    EXPECT_GE(frames + 1, sent) << "every frame stored before the signal (the last may be on its way)";
    EXPECT_TRUE(rows.back().outcome == "frame" || rows.back().outcome == "ended") << rows.back().outcome;
    EXPECT_EQ(SweepOutcomes(History()), std::vector<std::string>{"cut"});
    SqliteConnection db = Open(History());
    // Every session the run opened must have its end time written, even on the way out from a
    // signal.
    EXPECT_EQ(db.QueryInteger("SELECT count(*) FROM sessions WHERE ended_ns IS NULL"), 0);
  }
}

// A sweep of the schedule that a signal cuts has its `sweep:` line as every other one does.
TEST_F(HistoryRun, AScheduledSweepCutByASignalPrintsItsLine) {
  SimOptions options;
  options.replyDelay = 100ms;
  auto device = StartDevice(options);
  ASSERT_TRUE(device);
  WriteConfig("1;115200;0;250;");
  // An empty script with --every, so the run lasts until the signal; the first scheduled sweep
  // starts at once.
  auto arguments = Arguments(*device, "");
  arguments.insert(arguments.end(), {"--every", "1h"});
  auto program = Start(arguments);
  ASSERT_TRUE(program);
  WaitForFrames(*device, 3);
  std::this_thread::sleep_for(100ms);  // the third is stored
  program->Signal(SIGTERM);
  const Outcome run = program->Wait();
  EXPECT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out, "sweep: ");
  ASSERT_EQ(lines.size(), 1u) << run.out;
  // substr(7) drops the "sweep: " prefix, leaving the JSON object.
  const auto line = nlohmann::json::parse(lines[0].substr(7));
  EXPECT_EQ(line["id"], 1);
  EXPECT_EQ(line["outcome"], "cut");
  EXPECT_EQ(SweepOutcomes(History()), std::vector<std::string>{"cut"});
  SqliteConnection db = Open(History());
  const auto stored = db.QueryInteger("SELECT count(*) FROM exchanges WHERE sweep = 1 AND outcome = 'frame'");
  ASSERT_TRUE(stored);
  EXPECT_GE(*stored, 2);
  // The printed frame count must match what the history holds, not what the device sent.
  EXPECT_EQ(line["frames"], *stored) << "the line counts the frames the history holds";
}

TEST_F(HistoryRun, TwoProgramsWriteOneHistoryWhileAnExportReadsIt) {
  auto first = StartDevice();
  auto second = StartDevice();
  ASSERT_TRUE(first && second);
  WriteConfig("1;115200;0;250;");
  const std::string script = "click 1006\nawait-box 20000\nclick 1006\nawait-box 20000\n";
  auto one = Start(Arguments(*first, script));
  auto two = Start(Arguments(*second, script));
  ASSERT_TRUE(one && two);
  // Once the history is made, every export reads it while the two write. One export at a time
  // with a pause between: back to back they kept a core busy, and on a loaded machine a device
  // of this process then answered after the program's 300 ms, a time-out row instead of a frame.
  int exports = 0;
  // Both devices must reach 60 frames, two sweeps each. The cap of 200 exports bounds the loop if
  // one falls short.
  while ((second->Sent().size() < 60 || first->Sent().size() < 60) && exports < 200) {
    const Outcome csv = Run({"history", "--history", History().string(), "export", "-"});
    std::this_thread::sleep_for(50ms);
    // Before the first successful export, status 1 means the file does not exist yet. That attempt
    // is not counted, and after it every export must succeed.
    if (exports == 0 && csv.status == 1) continue;  // not made yet
    EXPECT_EQ(csv.status, 0) << csv.err;
    ++exports;
  }
  EXPECT_EQ(one->Wait().status, 0);
  EXPECT_EQ(two->Wait().status, 0);
  EXPECT_GT(exports, 0);

  const Outcome csv = Run({"history", "--history", History().string(), "export", "-"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // Keyed by the device column (field 3). The value is each line from ",frame," on, and a multiset
  // keeps repeated identical frames.
  std::map<std::string, std::multiset<std::string>> byDevice;
  std::istringstream lines(csv.out);
  std::string line;
  std::getline(lines, line);  // the header
  std::size_t rows = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    // At least the leading columns must be present before the line is taken apart.
    ASSERT_GE(fields.size(), 10u);
    const std::size_t frame = line.find(",frame,");
    ASSERT_NE(frame, std::string::npos) << "an exchange without its frame: " << line;
    byDevice[fields[3]].insert(line.substr(frame));
    ++rows;
  }
  // 2 programs × 2 sweeps × 30 frames = 120 rows.
  EXPECT_EQ(rows, 120u) << "every row of both, none twice";
  for (const SimDevice* device : {first.get(), second.get()}) {
    std::multiset<std::string> expected;
    for (const SentFrame& sent : device->Sent()) {
      std::string text = ",frame," + std::to_string(Stored(sent).size());
      const auto bytes = Stored(sent);
      // The length, then 255 columns, empty past the stored bytes. A 12-byte frame gives 12
      // numbers and 243 empty columns.
      for (std::size_t i = 0; i < 255; ++i) text += "," + (i < bytes.size() ? std::to_string(bytes[i]) : "");
      // getline splits at '\n', which leaves the '\r' of each CRLF on the line.
      expected.insert(text + "\r");
    }
    EXPECT_EQ(byDevice[device->DevicePath()], expected);
  }
}

// A history that cannot be kept: the box once, the file as it was, and the sweep and its file
// exactly as without a history.
TEST_F(HistoryRun, AHistoryThatCannotBeKeptIsSaidOnceAndLeftAsItWas) {
  // A real history to damage: made by a run of its own.
  {
    auto device = StartDevice();
    WriteConfig("1;115200;0;250;");
    ASSERT_EQ(Run(Arguments(*device, "click 1006\nawait-box 20000\n")).status, 0);
  }
  const std::string made = Slurp(History());
  // More than two 4096-byte pages, so the middle page chosen at 367 lies inside the file.
  ASSERT_GT(made.size(), 8192u);

  const fs::path full = root_ / "full";
  fs::create_directories(full);
  // A 256 KiB tmpfs; mounting needs root, and the message says so.
  ASSERT_EQ(::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k"), 0) << "needs root: " << std::strerror(errno);
  Unmount unmount{full};
  std::ofstream(full / "history.sqlite", std::ios::binary) << made;
  {
    std::ofstream filler(full / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks until a write or flush fails, which leaves the file system full with
    // the history already on it.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  // Read-only for root too: a file system mounted so.
  const fs::path locked = root_ / "locked";
  fs::create_directories(locked);
  // Nothing can be created here, so this case's history does not exist before or after the run.
  ASSERT_EQ(::mount("tmpfs", locked.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0) << std::strerror(errno);
  Unmount unlock{locked};

  std::string corrupt = made;
  // A page in the middle, where the rows are, overwritten with noise.
  const std::size_t page = made.size() / 4096 / 2 * 4096;
  for (std::size_t i = page; i < page + 4096; ++i) corrupt[i] = static_cast<char>(i * 7 + 3);
  std::ofstream(root_ / "corrupt.sqlite", std::ios::binary) << corrupt;
  std::ofstream(root_ / "notes.sqlite", std::ios::binary) << "not a history, just notes\n";

  struct Case {
    const char* name;
    fs::path path;
  };
  const Case cases[] = {
      {"a full file system", full / "history.sqlite"},
      {"a read-only folder", locked / "history.sqlite"},
      {"not a history", root_ / "notes.sqlite"},
      {"a corrupt file", root_ / "corrupt.sqlite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorded so the checks below show the run neither created nor deleted the file.
    const bool existed = fs::exists(c.path);
    const std::string before = existed ? Slurp(c.path) : "";
    auto device = StartDevice();
    ASSERT_TRUE(device);
    // Removed so the block count at 409 sees only this run's file.
    fs::remove(work_ / "SensorAllData.txt");
    auto arguments = Arguments(*device, "click 1006\nwait 60000\n");
    arguments.back() = c.path.string();
    Outcome run;
    {
      auto program = Start(arguments);
      ASSERT_TRUE(program);
      ASSERT_TRUE(program->AwaitLine("box: Receive data complete!", 30s)) << program->Output();
      std::this_thread::sleep_for(300ms);  // a late box would come meanwhile
      program->Signal(SIGTERM);
      run = program->Wait();
    }
    EXPECT_EQ(run.status, 0);
    // Exactly one box naming this path, however many attempts the run made.
    const auto boxes = Lines(run.out, "box: History is not kept: " + c.path.string() + ": ");
    EXPECT_EQ(boxes.size(), 1u) << run.out;
    EXPECT_EQ(fs::exists(c.path), existed);
    if (existed) {
      EXPECT_TRUE(Slurp(c.path) == before) << "the file is unchanged";
    }
    const auto file = WorkFile("SensorAllData.txt");
    ASSERT_TRUE(file);
    // The sweep still writes all 30 blocks, as it would with no history.
    EXPECT_EQ(std::count(file->begin(), file->end(), '['), 30);
  }
}

TEST_F(HistoryRun, EveryTwoSecondsThreeSweepsThreeLinesAndNoBox) {
  auto device = StartDevice();
  ASSERT_TRUE(device);
  WriteConfig("1;115200;0;250;");
  auto arguments = Arguments(*device, "");
  // Three sweeps two seconds apart, after which the run ends by itself.
  arguments.insert(arguments.end(), {"--every", "2s", "--sweeps", "3"});
  const Outcome run = Run(arguments);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("box:"), std::string::npos) << run.out;
  const auto lines = Lines(run.out, "sweep: ");
  ASSERT_EQ(lines.size(), 3u) << run.out;
  std::vector<std::int64_t> started;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto line = nlohmann::json::parse(lines[i].substr(7));
    EXPECT_EQ(line["id"], static_cast<int>(i + 1));
    EXPECT_EQ(line["outcome"], "complete");
    EXPECT_EQ(line["frames"], 30);
    EXPECT_EQ(line["started"].get<std::string>().size(), 24u);
    EXPECT_EQ(line["ended"].get<std::string>().back(), 'Z');
  }
  EXPECT_EQ(SweepOutcomes(History()), std::vector<std::string>(3, "complete"));
  SqliteConnection db = Open(History());
  const auto gap = db.QueryInteger("SELECT (max(started_ns) - min(started_ns)) / 1000000 FROM sweeps");
  ASSERT_TRUE(gap);
  // Three starts make two gaps of 2000 ms, 4000 ms in all; 3900 leaves 100 ms of slack, and 12000
  // bounds a slow machine.
  EXPECT_GE(*gap, 3900) << "the starts are two seconds apart";
  EXPECT_LT(*gap, 12000);
}

TEST_F(HistoryRun, TheLongestIntervalIsTaken) {
  // 366 days: the first sweep runs at once (silent here: no port), and the run ends after it.
  const Outcome run = RunScript("", {"--every", "8784h", "--sweeps", "1", "--history", History().string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out, "sweep: ").size(), 1u) << run.out;
}

TEST_F(HistoryRun, BadArgumentsAndUnreadableHistories) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const std::string missing = (root_ / "missing.sqlite").string();
  // Status 2 is a usage error found before any file is read. Status 1 is a well-formed read of a
  // history that does not exist.
  const Case cases[] = {
      {{"--headless", "--history", "h.sqlite", "--no-history"}, 2},
      {{"--headless", "--sweeps", "3"}, 2},
      {{"--headless", "--every", "0"}, 2},
      {{"--headless", "--every", "2d"}, 2},
      {{"--headless", "--every", ""}, 2},
      {{"--headless", "--every", "8785h", "--sweeps", "1"}, 2},     // a day past 366 days
      {{"--headless", "--every", "31622401", "--sweeps", "1"}, 2},  // a second past
      {{"--headless", "--history-limit", "12Q"}, 2},
      {{"--headless", "--every", "1", "--sweeps", "0"}, 2},
      {{"history", "bogus"}, 2},
      {{"history", "sweeps", "extra"}, 2},
      {{"history", "export", "--sensor", "A"}, 2},  // no FILE
      {{"history", "export", "--sensor=A", "-"}, 2},
      {{"history", "--history", missing, "export", "--sweep", "0", "-"}, 2},
      {{"history", "--history", missing, "sweep-file", "0", "-"}, 2},
      {{"history", "--history", missing, "export", "--since", "yesterday", "-"}, 2},
      {{"history", "--history", missing, "sweeps"}, 1},
      {{"history", "--history", missing, "sweep-file", "1", "-"}, 1},
  };
  for (const Case& c : cases) {
    const Outcome run = Run(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments.back() << ": " << run.err;
    // Each failure is reported as exactly one line on standard error.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

}  // namespace
