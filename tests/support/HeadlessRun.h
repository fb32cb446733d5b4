// Runs the real program from a script in a fresh working directory, with its standard
// output, standard error, exit status and the files it leaves behind.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include <memory>

#include <gtest/gtest.h>

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;         // the exit status; -1 when a signal ended the program
  int signal = 0;          // the signal that ended it, or 0
  bool killed = false;     // it outlived its time limit and was killed
  long peakMemoryKiB = 0;  // its largest resident set
  std::chrono::duration<double> time{};
  std::chrono::duration<double> processorTime{};  // user and system, all its threads
};

// Changes to the program's environment: a variable set to a value, or removed (nullopt); of
// two changes of one name, the later wins.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// How the program is started, beyond its arguments. The default captures standard output and
// error and gives the program nothing on standard input.
struct RunSetup {
  // Descriptors among 0, 1 and 2 that the program starts with closed.
  std::vector<int> closed;
  // Standard input comes from this file (such as /dev/zero) instead of /dev/null, or is a pipe
  // that `input` is written into, then closed.
  std::optional<std::string> inputFile;
  std::optional<std::string> input;
  // Standard output goes to this file (such as /dev/full) instead of being captured.
  std::optional<std::string> outputFile;
  // Standard error of a program left running (Start) goes to this file instead of /dev/null.
  std::optional<std::string> errorFile;
  // Standard output is a pipe whose reader has gone.
  bool outputReaderGone = false;
  // Limits in bytes: of the address space (under a sanitizer, which needs a vast address space
  // of its own, of the resident memory instead), and of the size of a file written.
  std::optional<rlim_t> memory;
  std::optional<rlim_t> fileSize;
  // The working directory as an open descriptor, for one too deep to be named by a path; -1:
  // the fixture's.
  int directory = -1;
  // Changes to this process's environment for the program's.
  EnvironmentChanges environment;
  // The program is killed after this long.
  std::chrono::seconds timeLimit{90};
};

std::string Slurp(const std::filesystem::path& path);
// The lines of `text` that start with `prefix`, in order.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix);

// A program started and left running: its standard output is read as it comes, and it may
// be signalled before it is waited for.
class LiveProgram {
 public:
  LiveProgram(pid_t pid, int out) : pid_(pid), out_(out) {}
  ~LiveProgram();
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  // Reads standard output until a line that starts with `prefix` has come; that line, or
  // nullopt when none came within `limit` (or output ended).
  std::optional<std::string> AwaitLine(const std::string& prefix, std::chrono::milliseconds limit);
  void Signal(int signal);
  // Reads the rest of standard output and waits for the program's end (killed after `limit`).
  Outcome Wait(std::chrono::seconds limit = std::chrono::seconds(60));
  // Everything read from standard output so far.
  const std::string& Output() const { return text_; }

 private:
  bool ReadSome(std::chrono::milliseconds limit);

  pid_t pid_;
  int out_;
  std::string text_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

class HeadlessRun : public ::testing::Test {
 protected:
  static constexpr std::uintmax_t kLargestWorkFile = 16u << 20;

  HeadlessRun();
  ~HeadlessRun() override;

  // Runs the program with `arguments` in the working directory; the captured output lives
  // outside it, so the directory holds only what the program wrote.
  Outcome Run(const std::vector<std::string>& arguments, const RunSetup& setup = {});
  // Runs `script` headless. Every COM name points at a device that does not exist, so no
  // test opens a real port, unless `moreArguments` maps one (later arguments win).
  Outcome RunScript(const std::string& script, const std::vector<std::string>& moreArguments = {},
                    const RunSetup& setup = {});
  // Starts the program with `arguments` in the working directory and leaves it running;
  // standard error is dropped.
  std::unique_ptr<LiveProgram> Start(const std::vector<std::string>& arguments, const RunSetup& setup = {});
  void WriteConfig(const std::string& content);
  std::optional<std::string> Config() const;
  // The content of a file in the working directory, or nullopt when there is none; a text in
  // parentheses saying what it is when it is no regular file or larger than kLargestWorkFile.
  std::optional<std::string> WorkFile(const std::string& name) const;
  std::vector<std::string> WorkFiles() const;

  std::filesystem::path root_;
  std::filesystem::path work_;
};
