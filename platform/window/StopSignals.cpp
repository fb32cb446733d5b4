#include "platform/window/StopSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/process/FileDescriptor.h"
#include "platform/window/MessageQueue.h"

namespace {

class Watcher {
 public:
  bool Start() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return false;
    signals_ = FileDescriptor(::signalfd(-1, &signals, SFD_CLOEXEC));
    stop_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC));
    if (!signals_ || !stop_) {
      ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
      return false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  ~Watcher() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    (void)!::write(stop_.get(), &one, sizeof one);
    thread_.join();
  }

  void SetTarget(MessageQueue* queue, MSG msg) {
    std::lock_guard lock(mutex_);
    queue_ = queue;
    msg_ = msg;
    if (queue_ && pending_) {
      pending_ = false;
      queue_->Post(msg_);
    }
  }

 private:
  void Run() {
    int first = 0;  // the stop signal told to the window, once one came
    for (;;) {
      pollfd fds[] = {{signals_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, first ? static_cast<int>(kGrace.count()) : -1);
      if (ready < 0) continue;
      // The program did not end within the grace (a box waits for an answer nobody gives, or
      // no window took the message yet): it ends as the signal ends it by default.
      if (ready == 0) DieOf(first);
      if (fds[1].revents) return;
      signalfd_siginfo info{};
      if (::read(signals_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      if (first) DieOf(static_cast<int>(info.ssi_signo));  // asked twice: at once
      first = static_cast<int>(info.ssi_signo);
      std::lock_guard lock(mutex_);
      if (queue_)
        queue_->Post(msg_);
      else
        pending_ = true;
    }
  }

  [[noreturn]] static void DieOf(int signo) {
    ::signal(signo, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signo);
    ::_exit(128 + signo);  // not reached: the default action of the three ends the process
  }

  // How long the program has to end by itself once told: its end waits up to 5 s for a history
  // that another program holds, then up to 3 s for the broker to take what is ready; 2 s more
  // so that this watch never ends a program that is ending by itself.
  static constexpr std::chrono::milliseconds kGrace{10000};

  FileDescriptor signals_;
  FileDescriptor stop_;
  std::thread thread_;
  std::mutex mutex_;
  MessageQueue* queue_ = nullptr;
  MSG msg_{};
  bool pending_ = false;
};

Watcher& TheWatcher() {
  static Watcher watcher;
  return watcher;
}

}  // namespace

bool WatchStopSignals() { return TheWatcher().Start(); }

StopSignalTarget::StopSignalTarget(MessageQueue& queue, MSG msg) { TheWatcher().SetTarget(&queue, msg); }

StopSignalTarget::~StopSignalTarget() { TheWatcher().SetTarget(nullptr, MSG{}); }
