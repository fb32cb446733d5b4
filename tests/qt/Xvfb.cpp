#include "qt/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 30000;  // a busy machine starts Xvfb in well under a second

// The child's end of the pipe on which Xvfb writes the display it took.
constexpr int kDisplayFd = 3;
// The displays the tests' servers take: well above those of a desktop or of xvfb-run.
constexpr int kFirstDisplay = 100;
constexpr int kDisplays = 800;
constexpr int kTries = 20;

}  // namespace

// One try on display `number`: the server, once it takes connections; nullptr when it ends
// first (the display is taken) or never answers.
std::unique_ptr<Xvfb> Xvfb::StartOn(int number, std::string* error, const std::string& authority) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  // -displayfd: the server writes its display's number once it accepts connections.
  const std::string name = ":" + std::to_string(number);
  const std::string fd = std::to_string(kDisplayFd);
  std::vector<const char*> argv = {"Xvfb", name.c_str(),   "-displayfd", fd.c_str(), "-screen",
                                   "0",    "1280x1024x24", "-nolisten",  "tcp"};
  if (!authority.empty()) {
    argv.push_back("-auth");
    argv.push_back(authority.c_str());
  }
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return nullptr;
  }
  if (pid == 0) {
    if (dup2(fds[1], kDisplayFd) < 0) _exit(127);  // dup2 clears close-on-exec on the copy
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(fds[1]);

  std::string display;
  pollfd waiting{fds[0], POLLIN, 0};
  for (;;) {
    const int ready = poll(&waiting, 1, kStartTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    char c = 0;
    if (ready <= 0 || read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    display += c;
  }
  close(fds[0]);
  if (display.empty()) {
    *error = "Xvfb did not start on " + name + " (is it installed?)";
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return nullptr;
  }
  return std::unique_ptr<Xvfb>(new Xvfb(pid, ":" + display));
}

// Each server on a display number of its own process, never the lowest free one: servers
// of tests run side by side and one after another, and a number a server has just given up
// is not taken again while its sockets may still be going.
std::unique_ptr<Xvfb> Xvfb::Start(std::string* error, const std::string& authority) {
  const int first = kFirstDisplay + static_cast<int>(getpid() % kDisplays);
  for (int tried = 0; tried < kTries; ++tried) {
    const int number = kFirstDisplay + (first - kFirstDisplay + tried) % kDisplays;
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (access(lock.c_str(), F_OK) == 0) continue;
    if (auto server = StartOn(number, error, authority)) return server;
  }
  return nullptr;
}

Xvfb::~Xvfb() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}
