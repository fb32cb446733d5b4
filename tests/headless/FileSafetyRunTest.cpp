// The program's files against what a careless or hostile neighbour leaves in their place, run
// as the real program with bounded time and memory: what it reads must be a regular file of
// bounded size, what it writes replaces the file whole or leaves the old one byte for byte, a
// link or FIFO under a name is replaced and never followed, and a working directory of any
// depth works.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "app/Sensors.h"
#include "platform/process/Format.h"
#include "reports/SensorBlock.h"
#include "sim/SimDevice.h"
#include "support/HeadlessRun.h"

namespace {

namespace fs = std::filesystem;

constexpr rlim_t kMemoryLimit = 512u << 20;
// Every run here ends in well under a second or two; a run that waits on a FIFO or reads a
// device without end is killed at this limit and fails.
constexpr std::chrono::seconds kTimeLimit{30};

const std::string kNoConfigBox = "box: Don't open config file!\\nconfig.ini: No such file or directory\n";

RunSetup Bounded() {
  RunSetup setup;
  setup.memory = kMemoryLimit;
  setup.timeLimit = kTimeLimit;
  return setup;
}

void ExpectBounded(const Outcome& run) {
  EXPECT_FALSE(run.killed) << "the program was still running after " << kTimeLimit.count() << " s";
  EXPECT_EQ(run.signal, 0) << "the program was ended by signal " << run.signal << ": " << run.err;
  EXPECT_LT(run.peakMemoryKiB, static_cast<long>(kMemoryLimit >> 10));
}

// A file of `size` bytes that holds `text` and then only holes, which read as NUL bytes.
void MakeSparseFile(const fs::path& path, const std::string& text, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(::ftruncate(fd, size), 0) << std::strerror(errno);
  ::close(fd);
}

// What may stand where the program reads a file, and the reason the import gives for it.
struct Source {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;
};

const Source kHostileSources[] = {
    {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "Not a regular file"},
    {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "Not a regular file"},
    {"a link to /dev/urandom", [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); }, "Not a regular file"},
    {"a sparse file of 3 GiB", [](const fs::path& p) { MakeSparseFile(p, "", off_t{3} << 30); },
     "File too large (more than 64 MiB)"},
    {"a sparse file one byte past 64 MiB", [](const fs::path& p) { MakeSparseFile(p, "", (off_t{64} << 20) + 1); },
     "File too large (more than 64 MiB)"},
    {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
};

class FileSafetyRun : public HeadlessRun {
 protected:
  std::unique_ptr<SimDevice> StartDevice() {
    // Sensors 0 and 1 answer, 2 is silent: the sweep ends there, with two blocks, and the list
    // shows "SENSOR 1".
    SimOptions options;
    options.frameLength = 12;
    for (int s = 2; s < kSensorCount; ++s) options.silentSensors.insert(s);
    std::string error;
    auto device = SimDevice::Start(options, &error);
    EXPECT_NE(device, nullptr) << error;
    return device;
  }

  // Sweeps, asks sensor 1 again (the sweep's last request went unanswered, and so left no frame
  // to save), writes the average report, saves the frame and closes the window, with Start
  // typed as 7 so that "config.ini" changes too.
  static constexpr const char* kWriteEverything =
      "type 1076 7\nclick 1006\nawait-box 10000\nclick 1011\nwait 1000\nclick 1005\nclick 1007\nclose\n";

  Outcome WriteEverything(const SimDevice& device, RunSetup setup) {
    // Without the history, which a file-size limit or a full disk stops too (with its own box).
    return RunScript(kWriteEverything, {"--port", "COM1=" + device.DevicePath(), "--no-history"}, setup);
  }

  // The sweep file for what the device sent to the sweep, the first request of each sensor.
  static std::string SweepFile(const SimDevice& device) {
    std::string text;
    for (const SentFrame& sent : device.Sent()) {
      if (sent.sensor == SimDevice::kStray || sent.bytes.empty() || sent.requestNumber != 0) continue;
      std::vector<BYTE> frame(512, 0);
      std::copy_n(sent.bytes.begin(), std::min<std::size_t>(sent.bytes.size(), 255), frame.begin());
      AppendSweepBlock(text, SensorChar(sent.sensor), frame.data());
    }
    MakeUpper(text);
    return text;
  }

  bool IsRegular(const std::string& name) const {
    std::error_code ignored;
    return fs::is_regular_file(fs::symlink_status(work_ / name, ignored));
  }
};

TEST_F(FileSafetyRun, AnImportFileThatIsNoRegularFileOrTooLargeIsOneBoxInBoundedTimeAndMemory) {
  for (const Source& source : kHostileSources) {
    SCOPED_TRACE(source.name);
    source.make(work_ / "x.txt");
    const Outcome run = RunScript("openfile x.txt\nclick 1086\ndump\n", {}, Bounded());
    ExpectBounded(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, run.out.find("dump:")),
              kNoConfigBox + "box: Cannot read \"x.txt\": " + source.reason + "\n");
    fs::remove_all(work_ / "x.txt");
  }
}

TEST_F(FileSafetyRun, AnImportReadsNoFurtherThanTheFirstNulByte) {
  const std::string block = "[SENSOR 7]\r\n0X00, 0X01, \r\n0X00,0X00,0X00,0X00,\r\n0X2A\r\n";
  std::ofstream(work_ / "small.txt", std::ios::binary) << block;
  const Outcome small = RunScript("openfile small.txt\nclick 1086\ndump\n", {}, Bounded());
  // 64 MiB, the most a file may be: the same block, then NUL bytes.
  MakeSparseFile(work_ / "large.txt", block, off_t{64} << 20);
  const Outcome large = RunScript("openfile large.txt\nclick 1086\ndump\n", {}, Bounded());
  ExpectBounded(large);
  EXPECT_EQ(large.status, 0);
  EXPECT_NE(large.out.find("\"" + std::to_string(CountLabelId(7)) + "\":\" 1\""), std::string::npos) << large.out;
  // The text is read up to its NUL, not held whole: no more memory than for the block alone.
  EXPECT_LT(large.peakMemoryKiB, small.peakMemoryKiB + (16L << 10));
}

TEST_F(FileSafetyRun, AConfigFileThatIsNoRegularFileOrTooLargeIsNotOpenedAndClosingReplacesIt) {
  for (const Source& source : kHostileSources) {
    SCOPED_TRACE(source.name);
    source.make(work_ / "config.ini");
    const Outcome run = RunScript("close\n", {}, Bounded());
    ExpectBounded(run);
    EXPECT_EQ(run.status, 0);
    // The box says why the file is not read.
    const std::string noConfig = "box: Don't open config file!\\nconfig.ini: " + std::string(source.reason) + "\n";
    if (std::string(source.name) == "a directory") {
      // A directory is not replaced, and the failure at close is reported as for every file.
      EXPECT_EQ(run.out, noConfig + "box: Cannot write \"" + (work_ / "config.ini").string() + "\": Is a directory\n");
      EXPECT_TRUE(fs::is_directory(work_ / "config.ini"));
    } else {
      EXPECT_EQ(run.out, noConfig);
      EXPECT_EQ(Config(), ";;0;0;");
    }
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"config.ini"}) << "a temporary file was left behind";
    fs::remove_all(work_ / "config.ini");
  }
}

// "config.ini" is read in the memory of its four fields: a large file takes no more than a
// small one with the same fields.
TEST_F(FileSafetyRun, AConfigFileIsReadInTheMemoryOfItsFields) {
  WriteConfig("0;0;7;9;");
  const Outcome small = RunScript("dump\n", {}, Bounded());
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* start;
  };
  const Case cases[] = {
      {"its fields, then NUL bytes up to 64 MiB",
       [&] { MakeSparseFile(work_ / "config.ini", "0;0;7;9;", off_t{64} << 20); }, "7"},
      {"a first field of 60 MiB of zeros",
       [&] {
         std::ofstream file(work_ / "config.ini", std::ios::binary);
         const std::string block(1 << 20, '0');
         for (int i = 0; i < 60; ++i) file << block;
         file << ";0;7;9;";
       },
       "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const Outcome run = RunScript("dump\n", {}, Bounded());
    ExpectBounded(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("box: Config file error, cann't config serial port!\n", 0), 0u) << run.out.substr(0, 200);
    EXPECT_NE(run.out.find("\"1076\":\"" + std::string(c.start) + "\""), std::string::npos);
    EXPECT_LT(run.peakMemoryKiB, small.peakMemoryKiB + (16L << 10));
  }
}

// Every file the program writes, as it was before a run whose writes all fail.
const std::map<std::string, std::string> kOldFiles = {
    {"SensorAllData.txt", "[SENSOR 5]\r\nthe last good sweep\r\n"},
    {"SensorAvg.txt", "[SENSOR 5]\r\nthe last good report\r\n"},
    {"sensor1.txt", "RECEIVE DATA LENGTH IS:   1\r\n0X01"},
    {"config.ini", "1;115200;0;250;"},
};

class FailingWriteRun : public FileSafetyRun {
 protected:
  // Writes the old files; `fill` then takes what room is left.
  void WriteOldFiles() {
    for (const auto& [name, content] : kOldFiles) std::ofstream(work_ / name, std::ios::binary) << content;
  }

  // Runs every write, each failing for `reason`: a box for each, "config.ini" at the close, and
  // every old file kept byte for byte, with nothing left beside them but `others`.
  void ExpectEveryWriteFailsKeepingTheOldFiles(const RunSetup& setup, const std::string& reason,
                                               const std::set<std::string>& others = {}) {
    auto device = StartDevice();
    ASSERT_TRUE(device);
    const Outcome run = WriteEverything(*device, setup);
    ExpectBounded(run);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string directory = fs::canonical(work_).string();
    EXPECT_EQ(run.out, "box: Cannot write \"SensorAllData.txt\": " + reason + "\n" +  //
                           "box: Cannot write \"" + directory + "/SensorAvg.txt\": " + reason + "\n" +
                           "box: Cannot write \"" + directory + "/sensor1.txt\": " + reason + "\n" +
                           "box: Cannot write \"" + directory + "/config.ini\": " + reason + "\n");
    for (const auto& [name, content] : kOldFiles) EXPECT_EQ(WorkFile(name), content) << name;
    std::set<std::string> expected = others;
    for (const auto& [name, content] : kOldFiles) expected.insert(name);
    const std::vector<std::string> names = WorkFiles();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected) << "a temporary file was left behind";
  }
};

TEST_F(FailingWriteRun, AFullDiskKeepsEveryOldFileByteForByte) {
  if (::mount("tmpfs", work_.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no disk to fill: cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  struct Unmount {
    const fs::path& at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{work_};
  WriteOldFiles();
  // Fill the disk to its last byte.
  const int fd = ::open((work_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, "x", 1) > 0) {
  }
  ::close(fd);
  ExpectEveryWriteFailsKeepingTheOldFiles(Bounded(), "No space left on device", {"filler"});
}

TEST_F(FailingWriteRun, AFileSizeLimitKeepsEveryOldFileByteForByte) {
  WriteOldFiles();
  RunSetup setup = Bounded();
  setup.fileSize = 8;  // less than any of the files
  ExpectEveryWriteFailsKeepingTheOldFiles(setup, "File too large");
}

// A FIFO or a link planted under a name the program writes is replaced by the file; nothing
// is written through the link, and no writer waits on the FIFO.
TEST_F(FileSafetyRun, AFifoOrLinkPlantedUnderANameIsReplacedAndNeverFollowed) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  const std::map<std::string, std::string> precious = {
      {"sweep", "precious sweep"}, {"frame", "precious frame"}, {"config", "1;115200;0;250;"}};
  struct Planting {
    const char* name;
    std::function<void(const std::string& name, const std::string& target)> plant;
  };
  const Planting plantings[] = {
      {"FIFOs", [&](const std::string& name, const std::string&) { ::mkfifo((work_ / name).c_str(), 0644); }},
      {"links to files elsewhere",
       [&](const std::string& name, const std::string& target) {
         fs::create_symlink(elsewhere / target, work_ / name);
       }},
  };
  // The names, each with the file its link points to ("report" does not exist).
  const std::map<std::string, std::string> targets = {
      {"SensorAllData.txt", "sweep"}, {"SensorAvg.txt", "report"}, {"sensor1.txt", "frame"}};
  for (const Planting& planting : plantings) {
    SCOPED_TRACE(planting.name);
    for (const auto& [name, content] : precious) std::ofstream(elsewhere / name, std::ios::binary) << content;
    for (const auto& [name, target] : targets) planting.plant(name, target);
    // "config.ini" is read at start-up, through the link; a FIFO there is another test's.
    if (std::string(planting.name) == "FIFOs")
      WriteConfig("1;115200;0;250;");
    else
      fs::create_symlink(elsewhere / "config", work_ / "config.ini");

    auto device = StartDevice();
    ASSERT_TRUE(device);
    const Outcome run = WriteEverything(*device, Bounded());
    ExpectBounded(run);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "box: Receive data complete!\n");

    for (const std::string name : {"SensorAllData.txt", "SensorAvg.txt", "sensor1.txt", "config.ini"})
      EXPECT_TRUE(IsRegular(name)) << name << " was not replaced by a regular file";
    EXPECT_EQ(WorkFile("SensorAllData.txt"), SweepFile(*device));
    EXPECT_EQ(WorkFile("SensorAvg.txt").value_or("").substr(0, 12), "[SENSOR 0]\r\n");
    EXPECT_EQ(WorkFile("sensor1.txt").value_or("").substr(0, 29), "RECEIVE DATA LENGTH IS:  12\r\n");
    EXPECT_EQ(Config(), "1;115200;7;250;");
    for (const auto& [name, content] : precious) EXPECT_EQ(Slurp(elsewhere / name), content) << name;
    EXPECT_FALSE(fs::exists(elsewhere / "report")) << "a file was created through a link";
    EXPECT_EQ(WorkFiles().size(), 4u) << "a temporary file was left behind";

    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
  }
}

// A run killed while it wrote leaves its temporary files (".NAME.XXXXXXXX"); the next run that
// writes those names removes them.
TEST_F(FileSafetyRun, TemporaryFilesOfAKilledRunGoAtTheNextWrite) {
  const std::vector<std::string> leftOver = {".SensorAllData.txt.0badc0de", ".SensorAvg.txt.00000000",
                                             ".sensor1.txt.abcdef01", ".config.ini.12345678"};
  for (const std::string& name : leftOver) std::ofstream(work_ / name) << "half written";
  WriteConfig("1;115200;0;250;");
  auto device = StartDevice();
  ASSERT_TRUE(device);
  const Outcome run = WriteEverything(*device, Bounded());
  ExpectBounded(run);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> names = WorkFiles();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()),
            (std::set<std::string>{"SensorAllData.txt", "SensorAvg.txt", "config.ini", "sensor1.txt"}));
}

// The working directory removed while the program runs: the box of a failed write names it.
TEST_F(FileSafetyRun, AWorkingDirectoryRemovedDuringARunIsNamedInTheReason) {
  const fs::path gone = root_ / "gone";
  fs::create_directory(gone);
  RunSetup setup = Bounded();
  setup.directory = ::open(gone.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(setup.directory, 0);
  fs::remove(gone);
  const Outcome run = RunScript("click 1005\n", {}, setup);
  ::close(setup.directory);
  ExpectBounded(run);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("No such file or directory (the folder " + gone.string() + " was removed)"), std::string::npos)
      << run.out;
}

// The working directory lies deeper than a path may be long (4096 characters): every file is
// written all the same, and a box still quotes the path built from the directory.
TEST_F(FileSafetyRun, AWorkingDirectoryDeeperThanAPathMayBeLongWorks) {
  const std::string component(200, 'd');
  std::string deepPath = fs::canonical(work_).string();
  int directory = ::open(work_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < 25; ++level) {
    ASSERT_EQ(::mkdirat(directory, component.c_str(), 0755), 0) << std::strerror(errno);
    const int deeper = ::openat(directory, component.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(directory);
    directory = deeper;
    ASSERT_GE(directory, 0);
    deepPath += "/" + component;
  }
  ASSERT_GT(deepPath.size(), 4096u);
  const auto writeAt = [&](const char* name, const std::string& content) {
    const int fd = ::openat(directory, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
  };
  const auto readAt = [&](const char* name) -> std::optional<std::string> {
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
      content.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return content;
  };
  writeAt("config.ini", "1;115200;0;250;");
  // A directory where the frame is saved: that one write fails, and its box names the path.
  ASSERT_EQ(::mkdirat(directory, "sensor1.txt", 0755), 0);

  auto device = StartDevice();
  ASSERT_TRUE(device);
  RunSetup setup = Bounded();
  setup.directory = directory;
  const Outcome run = WriteEverything(*device, setup);
  ExpectBounded(run);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "box: Receive data complete!\nbox: Cannot write \"" + deepPath + "/sensor1.txt\": Is a directory\n");
  EXPECT_EQ(readAt("SensorAllData.txt"), SweepFile(*device));
  EXPECT_EQ(readAt("SensorAvg.txt").value_or("").substr(0, 12), "[SENSOR 0]\r\n");
  EXPECT_EQ(readAt("config.ini"), "1;115200;7;250;");
  ::close(directory);
}

}  // namespace
