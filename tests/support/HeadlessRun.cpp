/*
 * Runs the program binary as a child in a private temporary tree and reports what it did. By
 * default the tree's work folder is the child's current directory and holds the files tests read
 * back, and the child's XDG folders point into the same tree. Run builds argv and the environment
 * before forking, redirects the standard streams, feeds input from a thread while draining output
 * up to a deadline, then reaps the child with its resource usage. Start leaves the child running
 * behind a LiveProgram, which reads its output by line and kills and reaps it unless Wait did.
 */
#include "support/HeadlessRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/process/FileDescriptor.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kSanitizerOptions = "ASAN_OPTIONS";
#elif defined(__SANITIZE_THREAD__)
constexpr const char* kSanitizerOptions = "TSAN_OPTIONS";
#else
// Without a sanitizer the memory limit becomes RLIMIT_AS in the child; with one it goes into the
// sanitizer's options as hard_rss_limit_mb, because sanitizer shadow memory reserves far more
// address space than the program uses.
constexpr const char* kSanitizerOptions = nullptr;
#endif

// Removes everything in the open `directory`, however deep (no path is ever built), and
// closes it.
void RemoveContents(FileDescriptor directory) {
  DIR* dir = ::fdopendir(directory.get());
  if (!dir) return;
  // fdopendir succeeded, so closedir now closes the descriptor; releasing it keeps the wrapper
  // from closing it a second time.
  const int fd = directory.release();  // closed with `dir`
  // All names are gathered before anything is removed, so readdir never walks a directory that is
  // changing under it.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  for (const std::string& name : names) {
    // Unlinking with no flags removes files and symbolic links, even links to directories, and
    // fails on a real directory, which is then opened with O_NOFOLLOW, emptied by recursion and
    // removed.
    if (::unlinkat(fd, name.c_str(), 0) == 0) continue;
    FileDescriptor child(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child) continue;
    RemoveContents(std::move(child));
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
  ::closedir(dir);
}

// COM numbers the program gives host ports, and its default history, are kept under the
// test's own folder, unless the test says otherwise: parallel runs never share them.
EnvironmentChanges TestFolders(const fs::path& root) {
  // XDG_CONFIG_HOME and XDG_DATA_HOME point at <root>/config and <root>/data.
  return {{"XDG_CONFIG_HOME", (root / "config").string()}, {"XDG_DATA_HOME", (root / "data").string()}};
}

// The program's arguments and environment as execve takes them, made before the fork: after
// it, only calls that are safe in a child of a process with threads.
struct ProgramImage {
  // argv and envp point into `arguments`, which must outlive the image, and into `variables`,
  // which is const so its strings never move once the pointers are taken; both arrays end in a
  // null pointer.
  ProgramImage(const std::vector<std::string>& arguments, std::vector<std::string> environment)
      : variables(std::move(environment)) {
    argv.push_back(const_cast<char*>(VELNOR_BINARY));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& variable : variables) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
  }
  ProgramImage(const ProgramImage&) = delete;
  ProgramImage& operator=(const ProgramImage&) = delete;

  const std::vector<std::string> variables;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// The environment of the program: this one with the setup's changes, and the sanitizer told
// the memory limit.
std::vector<std::string> ProgramEnvironment(const RunSetup& setup, const EnvironmentChanges& defaults) {
  EnvironmentChanges changes = defaults;
  changes.insert(changes.end(), setup.environment.begin(), setup.environment.end());
  const auto changed = [&](const std::string& name) {
    return std::any_of(changes.begin(), changes.end(), [&](const auto& change) { return change.first == name; });
  };
  std::vector<std::string> variables;
  std::string sanitizer;
  // The sanitizer's options variable is set aside to be extended; every other variable is kept
  // unless some change names it, whether that change sets it or removes it.
  for (char** variable = environ; *variable; ++variable) {
    const std::string text = *variable;
    if (kSanitizerOptions && text.rfind(std::string(kSanitizerOptions) + "=", 0) == 0)
      sanitizer = text;
    else if (!changed(text.substr(0, text.find('='))))
      variables.push_back(text);
  }
  // The defaults come before the setup's entries, only the last change for a name is applied, and
  // nullopt means unset: a default XDG_CONFIG_HOME=/r/config followed by a setup
  // XDG_CONFIG_HOME=nullopt leaves the variable out entirely.
  for (auto change = changes.begin(); change != changes.end(); ++change) {
    const bool changedLater =
        std::any_of(change + 1, changes.end(), [&](const auto& later) { return later.first == change->first; });
    if (change->second && !changedLater) variables.push_back(change->first + "=" + *change->second);
  }
  if (kSanitizerOptions && setup.memory) {
    if (sanitizer.empty()) sanitizer = std::string(kSanitizerOptions) + "=";
    if (sanitizer.back() != '=') sanitizer += ':';
    // Shifting bytes by 20 gives MiB: in an ASan build, a 268435456-byte limit turns
    // ASAN_OPTIONS=detect_leaks=0 into ASAN_OPTIONS=detect_leaks=0:hard_rss_limit_mb=256, and with
    // no earlier options it gives ASAN_OPTIONS=hard_rss_limit_mb=256.
    sanitizer += "hard_rss_limit_mb=" + std::to_string(*setup.memory >> 20);
  }
  if (!sanitizer.empty()) variables.push_back(sanitizer);
  return variables;
}

// Reads both pipes until they close or the deadline passes.
void Drain(int out, int err, std::string& outText, std::string& errText,
           std::chrono::steady_clock::time_point deadline) {
  std::vector<pollfd> open;
  if (out >= 0) open.push_back({out, POLLIN, 0});
  if (err >= 0) open.push_back({err, POLLIN, 0});
  while (!open.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (::poll(open.data(), open.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    for (auto it = open.begin(); it != open.end();) {
      if (it->revents == 0) {
        ++it;
        continue;
      }
      char buffer[65536];
      // Any readiness, including hang-up or error, leads to a read: data is appended to the
      // matching text, while end of file or a failed read drops the descriptor from the set.
      const ssize_t got = ::read(it->fd, buffer, sizeof buffer);
      if (got > 0) {
        (it->fd == out ? outText : errText).append(buffer, static_cast<std::size_t>(got));
        it->revents = 0;
        ++it;
      } else {
        it = open.erase(it);
      }
    }
  }
}

}  // namespace

std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  return lines;
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

HeadlessRun::HeadlessRun() {
  std::string pattern = (fs::temp_directory_path() / "velnor-run-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary directory";
  root_ = pattern;
  work_ = root_ / "work";
  fs::create_directory(work_);
}

HeadlessRun::~HeadlessRun() {
  // Removal goes through descriptors, so a tree deeper than any path the system accepts is still
  // removed; the emptied root is removed last.
  FileDescriptor root(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root) RemoveContents(std::move(root));
  ::rmdir(root_.c_str());
}

Outcome HeadlessRun::Run(const std::vector<std::string>& arguments, const RunSetup& setup) {
  // Everything the child needs is made before the fork: after it, only calls that are safe in
  // a child of a process with threads.
  const ProgramImage image(arguments, ProgramEnvironment(setup, TestFolders(root_)));
  const std::string workPath = work_.string();
  const std::string outputFile = setup.outputFile.value_or("");
  bool closed[3] = {false, false, false};
  for (int fd : setup.closed) closed[fd] = true;

  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  // Every pipe end is close-on-exec, and dup2 onto 0, 1 and 2 makes copies without that flag, so
  // only the standard streams reach the program.
  const bool piped = ::pipe2(outPipe, O_CLOEXEC) == 0 && ::pipe2(errPipe, O_CLOEXEC) == 0;
  // The ends are wrapped at once so that each one closes on every return; if the first pipe2
  // fails, the rest stay -1.
  FileDescriptor outRead(outPipe[0]), outWrite(outPipe[1]), errRead(errPipe[0]), errWrite(errPipe[1]);
  if (!piped) {
    ADD_FAILURE() << "cannot make pipes";
    return {};
  }
  // The output's read end is closed before the fork, so once the program runs it writes to a pipe
  // with no reader.
  if (setup.outputReaderGone) outRead.reset();
  int inPipe[2] = {-1, -1};
  if (setup.input && ::pipe2(inPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make a pipe";
    return {};
  }
  FileDescriptor inRead(inPipe[0]), inWrite(inPipe[1]);
  const std::string inputFile = setup.inputFile.value_or("/dev/null");

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = setup.input ? ::dup(inPipe[0]) : ::open(inputFile.c_str(), O_RDONLY);
    const int out = setup.outputFile ? ::open(outputFile.c_str(), O_WRONLY) : outPipe[1];
    // 127 is the shell's status for a command that could not run; _exit skips this process's exit
    // handlers and stdio flushes in the copy.
    if (in < 0 || out < 0) ::_exit(127);
    if (setup.directory >= 0 ? ::fchdir(setup.directory) != 0 : ::chdir(workPath.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(errPipe[1], 2);
    ::close(in);
    if (setup.outputFile) ::close(out);
    for (int fd = 0; fd < 3; ++fd)
      if (closed[fd]) ::close(fd);
    // The program starts with the signals as a shell would give them, whatever this process does.
    struct sigaction standard {};
    // Ignored signals stay ignored across execve, so SIGPIPE and SIGXFSZ are reset to their
    // defaults: a write to a closed pipe or past RLIMIT_FSIZE then ends the program by signal.
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    ::sigaction(SIGXFSZ, &standard, nullptr);
    if (kSanitizerOptions == nullptr && setup.memory) {
      const rlimit limit{*setup.memory, *setup.memory};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (setup.fileSize) {
      const rlimit limit{*setup.fileSize, *setup.fileSize};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(VELNOR_BINARY, image.argv.data(), image.envp.data());
    ::_exit(127);
  }
  // The parent drops the child's ends so the pipes reach end of file once the program exits;
  // otherwise Drain would wait out the deadline.
  outWrite.reset();
  errWrite.reset();
  inRead.reset();
  // The input is written while the output is drained: the program may answer before it has
  // read all of it, or stop reading.
  std::thread feeder;
  if (setup.input)
    feeder = std::thread([&inWrite, text = *setup.input] {
      // A program that stops reading makes the write fail, not this process end.
      sigset_t pipeSignal;
      ::sigemptyset(&pipeSignal);
      ::sigaddset(&pipeSignal, SIGPIPE);
      ::pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::string_view rest = text;
      while (!rest.empty()) {
        const ssize_t put = ::write(inWrite.get(), rest.data(), rest.size());
        if (put <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(put));
      }
      inWrite.reset();
    });

  Outcome outcome;
  if (pid < 0) {
    ADD_FAILURE() << "cannot run " << VELNOR_BINARY;
    return outcome;
  }
  const auto deadline = start + setup.timeLimit;
  Drain(outRead.get(), errRead.get(), outcome.out, outcome.err, deadline);
  if (feeder.joinable()) {
    // Killing the child past the deadline closes its input, which releases a feeder blocked in
    // write.
    if (outcome.killed || std::chrono::steady_clock::now() >= deadline) ::kill(pid, SIGKILL);
    feeder.join();
  }
  outRead.reset();
  errRead.reset();

  int status = 0;
  rusage usage{};
  // WNOHANG is polled every 5 ms so the deadline still holds after the pipes have closed; when it
  // expires the child is killed and reaped with a blocking wait.
  while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      outcome.killed = true;
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outcome.time = std::chrono::steady_clock::now() - start;
  // A child ended by a signal gets status -1 and the signal's number; one that exited gets signal
  // 0.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.peakMemoryKiB = usage.ru_maxrss;
  const auto seconds = [](const timeval& t) { return std::chrono::duration<double>(t.tv_sec + t.tv_usec / 1e6); };
  outcome.processorTime = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  return outcome;
}

Outcome HeadlessRun::RunScript(const std::string& script, const std::vector<std::string>& moreArguments,
                               const RunSetup& setup) {
  const fs::path path = root_ / "script.txt";
  std::ofstream(path, std::ios::binary) << script;
  std::vector<std::string> arguments{"--headless", "--script", path.string()};
  // COM1 to COM8 each map to <root>/no-such-device, which is never created; moreArguments follow
  // them.
  for (int n = 1; n <= 8; ++n) {
    arguments.push_back("--port");
    arguments.push_back("COM" + std::to_string(n) + "=" + (root_ / "no-such-device").string());
  }
  arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
  return Run(arguments, setup);
}

// Works like Run but does not wait: input is /dev/null, output is a pipe the LiveProgram reads,
// and errors go to errorFile, created or truncated with mode 0600, or else to /dev/null, since
// that descriptor is opened for reading and writing.
std::unique_ptr<LiveProgram> HeadlessRun::Start(const std::vector<std::string>& arguments, const RunSetup& setup) {
  const ProgramImage image(arguments, ProgramEnvironment(setup, TestFolders(root_)));
  const std::string workPath = work_.string();
  const std::string errorPath = setup.errorFile.value_or("");
  int outPipe[2] = {-1, -1};
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make a pipe";
    return nullptr;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDWR);
    const int err = errorPath.empty() ? in : ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || ::chdir(workPath.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(err, 2);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);
    ::execve(VELNOR_BINARY, image.argv.data(), image.envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  if (pid < 0) {
    ::close(outPipe[0]);
    ADD_FAILURE() << "cannot run " << VELNOR_BINARY;
    return nullptr;
  }
  return std::make_unique<LiveProgram>(pid, outPipe[0]);
}

// A program that Wait has not reaped is killed and reaped here, so none outlives the test.
LiveProgram::~LiveProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

bool LiveProgram::ReadSome(std::chrono::milliseconds limit) {
  if (ended_) return false;
  pollfd fd{out_, POLLIN, 0};
  // A timeout or poll error returns false without marking the end; only a read of zero bytes or a
  // failed read does that.
  if (::poll(&fd, 1, static_cast<int>(limit.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(out_, buffer, sizeof buffer);
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  text_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> LiveProgram::AwaitLine(const std::string& prefix, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // scanned_ persists across calls, so each complete line is examined once and lines without the
    // prefix are consumed. With text_ "a\nREADY 1\npar" and prefix "READY", the call returns
    // "READY 1" and leaves scanned_ at the start of "par", which waits for its newline.
    for (std::size_t end; (end = text_.find('\n', scanned_)) != std::string::npos;) {
      std::string line = text_.substr(scanned_, end - scanned_);
      scanned_ = end + 1;
      if (line.rfind(prefix, 0) == 0) return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ended_) return std::nullopt;
    ReadSome(left);
  }
}

void LiveProgram::Signal(int signal) { ::kill(pid_, signal); }

Outcome LiveProgram::Wait(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ended_ && std::chrono::steady_clock::now() < deadline) ReadSome(std::chrono::milliseconds(100));
  Outcome outcome;
  int status = 0;
  if (!ended_) {
    ::kill(pid_, SIGKILL);
    outcome.killed = true;
  }
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  outcome.out = text_;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}

void HeadlessRun::WriteConfig(const std::string& content) {
  std::ofstream(work_ / "config.ini", std::ios::binary) << content;
}

std::optional<std::string> HeadlessRun::Config() const { return WorkFile("config.ini"); }

std::optional<std::string> HeadlessRun::WorkFile(const std::string& name) const {
  std::error_code error;
  // fs::status follows symbolic links, so a dangling link counts as missing.
  const fs::file_status status = fs::status(work_ / name, error);
  if (!fs::exists(status)) return std::nullopt;
  // What the program failed to replace may be a FIFO or a vast file: the test neither waits on
  // it nor fills its memory with it.
  if (!fs::is_regular_file(status)) return "(not a regular file)";
  const std::uintmax_t size = fs::file_size(work_ / name, error);
  if (size > kLargestWorkFile) return "(a file of " + std::to_string(size) + " bytes)";
  return Slurp(work_ / name);
}

std::vector<std::string> HeadlessRun::WorkFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work_)) names.push_back(entry.path().filename().string());
  return names;
}
