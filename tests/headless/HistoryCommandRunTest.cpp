// `velnor history` as a script runs it: the real program on real SQLite files, the words it
// takes and refuses, and what its export writes.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "history/MadeHistory.h"
#include "history/Sqlite.h"
#include "platform/process/FileDescriptor.h"
#include "platform/process/Utf8Text.h"
#include "support/HeadlessRun.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program headless against one history file at root_/history.sqlite, which each
// test builds with MadeHistory or raw SQL before the program reads it.
class HistoryCommandRun : public HeadlessRun {
 protected:
  fs::path History() const { return root_ / "history.sqlite"; }

  // A history of two frames: one at the epoch, one at 2026-12-12T14:03:00Z.
  void MakeTwoFrames() {
    MadeHistory history(History().string());
    // Sensor '0' at time 0 and sensor '1' at 1797084180000000000 ns. The filter counts below are
    // made against these two, so --sensor 1 keeps only the second.
    history.Add({{0, '0', "frame", RampFrame(4, 1)}, {1797084180000000000, '1', "frame", RampFrame(4, 9)}});
  }

  Outcome RunHistory(std::vector<std::string> words) {
    // Every run names the same history, so a case gives only the subcommand and its words:
    // {"export", "-"} becomes history --history <path> export -.
    words.insert(words.begin(), {"history", "--history", History().string()});
    return Run(words);
  }

  // The CSV's rows after its header.
  static long DataLines(const std::string& csv) {
    // Counts newlines and drops the header's. A header and two rows end in 3 newlines, giving 2;
    // empty output gives -1, which max holds at 0.
    return std::max<long>(0, std::count(csv.begin(), csv.end(), '\n') - 1);
  }
};

TEST_F(HistoryCommandRun, ExportTakesTheTimesAndWordsItShouldAndRefusesTheRest) {
  MakeTwoFrames();
  struct Case {
    std::vector<std::string> words;
    int status;
    long rows;  // rows exported, when the status is 0
  };
  // The counts fix the bounds. --since 2026-12-12T15:03+01:00 is 14:03Z and still takes the second
  // frame, so --since is inclusive. --until 2026-12-12T14:03Z keeps only the epoch frame, so
  // --until is exclusive. 2024-02-29 is a leap day and passes; 2025-02-29 is refused.
  const Case cases[] = {
      // Times from year 1000 to 9999, past the nanoseconds' 1677 to 2262.
      {{"export", "--until", "9999-12-31", "-"}, 0, 2},
      {{"export", "--since", "1000-01-01", "-"}, 0, 2},
      {{"export", "--since", "1000-01-01T00:00Z", "--until", "9999-12-31T23:59:59.999-12:00", "-"}, 0, 2},
      {{"export", "--since", "9999-12-31", "-"}, 0, 0},
      {{"export", "--until", "1000-01-01T00:00:00+14:00", "-"}, 0, 0},
      {{"export", "--since", "2026-12-12T15:03+01:00", "-"}, 0, 1},
      {{"export", "--until", "2026-12-12T14:03Z", "-"}, 0, 1},
      {{"export", "--since", "2024-02-29T00:00Z", "-"}, 0, 1},
      {{"export", "--since", "2026-12-12T14:03+0000", "-"}, 0, 1},
      {{"export", "--sensor", "1", "-"}, 0, 1},
      // A filter without its value.
      {{"export", "--sweep"}, 2, 0},
      {{"export", "--sensor"}, 2, 0},
      {{"export", "--since"}, 2, 0},
      {{"export", "--sensor", "1", "--until"}, 2, 0},
      {{"export", "--sweep", "-"}, 2, 0},
      // Dates and zones that cannot be.
      {{"export", "--since", "2026-02-31", "-"}, 2, 0},
      {{"export", "--since", "2025-02-29", "-"}, 2, 0},
      {{"export", "--until", "2026-04-31T10:00Z", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T14:03+99:99", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T14:03+24:00", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T14:03+01:60", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T14:03+01:", "-"}, 2, 0},
      {{"export", "--since", "0999-12-31", "-"}, 2, 0},
      {{"export", "--until", "10000-01-01", "-"}, 2, 0},
      {{"export", "--since", "2026-12-12T24:00Z", "-"}, 2, 0},
  };
  for (const Case& c : cases) {
    std::ostringstream words;
    for (const std::string& word : c.words) words << word << ' ';
    SCOPED_TRACE(words.str());
    const Outcome run = RunHistory(c.words);
    EXPECT_EQ(run.status, c.status) << run.err;
    // A run that succeeds writes only the CSV to standard output and nothing to standard error. A
    // refused run writes exactly one error line and no CSV.
    if (c.status == 0) {
      EXPECT_EQ(DataLines(run.out), c.rows) << run.out;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.out, "");
    }
    // This is checked after every case, refused ones too: exporting to - must not create any
    // working file.
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{}) << "no file is made";
  }
}

TEST_F(HistoryCommandRun, TextThatIsNotUtf8IsExportedAsReplacementCharacters) {
  {
    MadeHistory history(History().string());
    // One row whose device field holds bytes that are not valid UTF-8.
    MadeExchange row{1797084180000000000, '0', "frame", RampFrame(4, 1)};
    row.device = "/dev/serial-\xFF\xFE,\xC3(";  // a path as the system named it, a comma in it
    history.Add({row});
  }
  const Outcome run = RunHistory({"export", "-"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The check relies on ValidUtf8 returning already valid text unchanged, so equality means the
  // whole CSV is valid UTF-8.
  EXPECT_EQ(ValidUtf8(run.out), run.out) << "the CSV is UTF-8";
  // The device field must come back quoted, since it holds a comma. Each invalid byte sequence
  // becomes the replacement character, while the comma and parenthesis are kept.
  EXPECT_NE(run.out.find(",\"/dev/serial-\xEF\xBF\xBD\xEF\xBF\xBD,\xEF\xBF\xBD(\","), std::string::npos) << run.out;
}

TEST_F(HistoryCommandRun, ExportAndSweepFileWriteAsTheWorkingFilesAreWrittenAndWriteThroughFifosAndDevices) {
  {
    MadeHistory history(History().string());
    MadeExchange first{1797084180000000000, '0', "frame", RampFrame(6, 1)};
    first.trigger = "sweep";
    first.sweep = 1;
    MadeExchange second = first;
    // The second exchange is 70 ms later, in the same sweep, and from sensor '1', so --sensor 1
    // exports only it.
    second.requestedNs += 70000000;
    second.sensor = '1';
    history.Add({first, second});
  }
  {
    std::string reason;
    SqliteConnection db = SqliteConnection::Open(History().string(), SQLITE_OPEN_READWRITE, &reason);
    // Adds sweep 1, complete and 200 ms long, which both exchanges point to, so sweep-file 1 has a
    // sweep to write.
    ASSERT_TRUE(
        db.Execute("INSERT INTO sweeps(id, session, port, started_ns, ended_ns, outcome) "
                   "VALUES (1, 1, 'COM1', 1797084180000000000, 1797084180200000000, 'complete')",
                   &reason))
        << reason;
  }
  const std::vector<std::vector<std::string>> commands = {{"export", "--sensor", "1"}, {"sweep-file", "1"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    const auto with = [&](const fs::path& file) {
      auto words = command;
      words.push_back(file.string());
      return words;
    };
    // The output to - is the reference: every target below must receive exactly these bytes.
    const Outcome shown = RunHistory(with("-"));
    ASSERT_EQ(shown.status, 0) << shown.err;
    ASSERT_GT(shown.out.size(), 10u);
    const std::string& expected = shown.out;

    // A FIFO with its reader: written through, and still a FIFO.
    const fs::path fifo = root_ / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    {
      // Opened non-blocking so the open returns without a writer. The reader must exist before the
      // program opens the FIFO for writing, or that blocking open would wait for a reader.
      const FileDescriptor reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      ASSERT_TRUE(reader);
      const Outcome run = RunHistory(with(fifo));
      EXPECT_EQ(run.status, 0) << run.err;
      std::string got(1 << 16, '\0');
      // One read after the program has ended takes what it wrote from the pipe. A failed read (n
      // of -1) leaves got empty, and the comparison then fails.
      const ssize_t n = ::read(reader.get(), got.data(), got.size());
      got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
      EXPECT_EQ(got, expected) << "the reader gets it all";
    }
    // Still a FIFO afterwards: the program wrote into the node rather than replacing it with a
    // regular file.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    fs::remove(fifo);

    // A character device node, as /dev/null is.
    const fs::path null = root_ / "null";
    // Device 1,3 matches /dev/null. mknod of a character device needs root, as the failure message
    // says.
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << "needs root: " << std::strerror(errno);
    {
      const Outcome run = RunHistory(with(null));
      EXPECT_EQ(run.status, 0) << run.err;
    }
    // The node is kept as a character device, not replaced by a file holding the export.
    EXPECT_EQ(fs::status(null).type(), fs::file_type::character);
    fs::remove(null);

    // An existing file of mode 0644 with a second name: both names see the new content, the
    // mode is kept.
    const fs::path file = root_ / "out.csv", second = root_ / "second.csv";
    std::ofstream(file, std::ios::binary) << "old\n";
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    // The second name exposes a replace-by-rename: that would leave second.csv holding old and
    // drop the link count to 1, and both are checked below.
    fs::create_hard_link(file, second);
    {
      const Outcome run = RunHistory(with(file));
      EXPECT_EQ(run.status, 0) << run.err;
    }
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(status.st_nlink, 2u);
    EXPECT_EQ(Slurp(file), expected);
    EXPECT_EQ(Slurp(second), expected);
    fs::remove(file);
    fs::remove(second);

    // A new file: the permissions the umask leaves.
    const mode_t was = ::umask(027);
    const Outcome made = RunHistory(with(file));
    ::umask(was);
    EXPECT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Slurp(file), expected);
    fs::remove(file);

    // A folder is refused in one line, before anything is read.
    const Outcome folder = RunHistory(with(root_));
    EXPECT_EQ(folder.status, 4);
    EXPECT_EQ(std::count(folder.err.begin(), folder.err.end(), '\n'), 1) << folder.err;
    EXPECT_EQ(fs::status(root_).type(), fs::file_type::directory);
  }
}

// Every file in `folder`, by name, with its bytes.
std::map<std::string, std::string> Folder(const fs::path& folder) {
  // Keyed by file name, so names come out sorted, and two maps compare equal only with the same
  // names and the same bytes.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = Slurp(entry.path());
  return files;
}

// The names in `folder`, as a listing shows them.
std::string Names(const std::map<std::string, std::string>& files) {
  std::string names;
  for (const auto& [name, bytes] : files) names += name + " ";
  return names;
}

struct Unmount {
  fs::path path;
  // MNT_DETACH lets the unmount succeed while the mount is still busy. The destructor runs however
  // the test ends, failed assertions included.
  ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
};

TEST_F(HistoryCommandRun, ReadingAHistoryLeavesNothingBesideItAndChangesNoneOfItsBytes) {
  const auto make = [](const fs::path& path) {
    MadeHistory history(path.string());
    // 3000 exchanges, 70 ms apart, with sensors '0' to '9' in turn, so no row made here has sensor
    // 'T'.
    history.AddMany(3000, [](std::int64_t i) {
      return MadeExchange{1797084180000000000 + i * 70000000, static_cast<char>('0' + i % 10), "frame",
                          RampFrame(100, static_cast<int>(i))};
    });
  };
  struct Case {
    const char* name;
    int status;  // of `export`
    std::function<void(const fs::path&)> spoil;
  };
  const Case cases[] = {
      {"a history", 0, [](const fs::path&) {}},
      {"a later schema", 0,
       [](const fs::path& path) {
         std::string reason;
         SqliteConnection db = SqliteConnection::Open(path.string(), SQLITE_OPEN_READWRITE, &reason);
         // An unfamiliar user_version: export still succeeds on it and must write nothing back.
         ASSERT_TRUE(db.Execute("PRAGMA user_version = 99", &reason)) << reason;
       }},
      {"a damaged history", 1,
       [](const fs::path& path) {
         std::string bytes = Slurp(path);
         // The 4096-byte block at the file's middle, aligned down. For 1,000,000 bytes,
         // 1000000/4096 is 244, halved to 122, times 4096 gives offset 499712. Overwriting that
         // block with a byte pattern makes export fail with status 1.
         const std::size_t page = bytes.size() / 4096 / 2 * 4096;
         for (std::size_t i = page; i < page + 4096; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
         std::ofstream(path, std::ios::binary) << bytes;
       }},
      {"a read-only file", 0, [](const fs::path& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / ("case-" + std::to_string(n++));
    fs::create_directories(folder);
    const fs::path path = folder / "history.sqlite";
    make(path);
    c.spoil(path);
    const auto before = Folder(folder);
    ASSERT_EQ(Names(before), "history.sqlite ");
    // Each file gets both a listing and an export. Only the export's status is checked, but
    // neither may leave a file beside it or change a byte.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"sweeps"}, {"export", "-"}}) {
      std::vector<std::string> arguments = {"history", "--history", path.string()};
      arguments.insert(arguments.end(), words.begin(), words.end());
      const Outcome run = Run(arguments);
      if (words.front() == "export") {
        EXPECT_EQ(run.status, c.status) << run.err;
      }
      const auto after = Folder(folder);
      EXPECT_EQ(Names(after), Names(before)) << words.front() << ": nothing is left beside it";
      EXPECT_TRUE(after == before) << words.front() << ": none of its bytes changed";
    }
  }

  // A writer killed with rows in its log: they are read there, and the log stays as it was.
  {
    const fs::path folder = root_ / "killed";
    fs::create_directories(folder);
    const fs::path path = folder / "history.sqlite";
    make(path);
    std::string reason;
    SqliteConnection db = SqliteConnection::Open(path.string(), SQLITE_OPEN_READWRITE, &reason);
    ASSERT_TRUE(
        db.Execute("INSERT INTO exchanges(session, sensor, trigger, requested_ns, outcome) "
                   "VALUES (1, 'T', 'key', 1897084180000000000, 'timeout')",
                   &reason))
        << reason;
    // Stops SQLite from checkpointing and removing the log on close, so the inserted row stays
    // only in history.sqlite-wal, as after a killed writer.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db = SqliteConnection();
    const auto before = Folder(folder);
    ASSERT_EQ(Names(before), "history.sqlite history.sqlite-shm history.sqlite-wal ");
    // Sensor T appears only in the row just inserted, so exactly one exported row shows the log
    // was read.
    const Outcome run = Run({"history", "--history", path.string(), "export", "--sensor", "T", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DataLines(run.out), 1) << "the row in the log";
    const auto after = Folder(folder);
    EXPECT_EQ(Names(after), Names(before));
    for (const auto& [name, bytes] : before)
      if (!name.ends_with("-shm")) {
        // The main file and its -wal must match byte for byte; -shm is left out of the comparison.
        EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name << " changed";
      }
  }

  // A file system mounted read-only: nothing can be made beside the file, and it is read.
  const fs::path locked = root_ / "locked";
  fs::create_directories(locked);
  // A 2 MiB tmpfs of its own, so it can be remounted read-only below; mounting needs root.
  ASSERT_EQ(::mount("tmpfs", locked.c_str(), "tmpfs", 0, "size=2m"), 0) << "needs root: " << std::strerror(errno);
  Unmount unmount{locked};
  make(locked / "history.sqlite");
  // Remounted read-only once the history is made, so the program cannot create a -wal, -shm or
  // journal beside it, yet must still export all 3000 rows.
  ASSERT_EQ(::mount("tmpfs", locked.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=2m"), 0) << std::strerror(errno);
  const Outcome run = Run({"history", "--history", (locked / "history.sqlite").string(), "export", "-"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(DataLines(run.out), 3000);
}

TEST_F(HistoryCommandRun, AFileNotKnownToBeAHistoryIsNeverChanged) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"another program's database, its rows still in its log",
       [](const fs::path& path) {
         std::string reason;
         SqliteConnection db =
             SqliteConnection::Open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &reason);
         ASSERT_TRUE(db) << reason;
         // WAL mode and 100 rows, then no checkpoint on close, so the rows sit in the log of a
         // database whose only table is notes.
         ASSERT_TRUE(db.Execute("PRAGMA journal_mode = WAL; CREATE TABLE notes(text);", &reason)) << reason;
         for (int i = 0; i < 100; ++i) ASSERT_TRUE(db.Execute("INSERT INTO notes VALUES ('a note of its own')"));
         // As a program killed before its last checkpoint leaves it.
         sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
       }},
      {"a history of a later schema",
       [](const fs::path& path) {
         { MadeHistory history(path.string()); }
         std::string reason;
         SqliteConnection db = SqliteConnection::Open(path.string(), SQLITE_OPEN_READWRITE, &reason);
         // A history file with user_version 99, which the program must decline like a foreign
         // database and leave unchanged.
         ASSERT_TRUE(db.Execute("PRAGMA user_version = 99", &reason)) << reason;
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / ("case-" + std::to_string(n++));
    fs::create_directories(folder);
    const fs::path path = folder / "notes.sqlite";
    c.make(path);
    const auto before = Folder(folder);
    ASSERT_GE(before.size(), 1u);
    // An empty script with --history pointing at this file. The program must still end with status
    // 0 and say in a box that history is not kept for this path.
    const Outcome run = RunScript("", {"--history", path.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("box: History is not kept: " + path.string() + ": "), std::string::npos) << run.out;
    const auto after = Folder(folder);
    EXPECT_EQ(Names(after), Names(before));
    // Its own index of the log (-shm) is SQLite's to rewrite as any reader does.
    for (const auto& [name, bytes] : before)
      if (!name.ends_with("-shm")) {
        EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name << " changed";
      }
  }
}

}  // namespace
