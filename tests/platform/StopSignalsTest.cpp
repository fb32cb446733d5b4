// A stop signal is told to the window thread, and a program that does not end by itself (a box
// waiting for an answer nobody gives) is still ended by it: the way SIGTERM always ended it.
// Each case runs in a child process of its own, since the watch is the process's.
#include <chrono>
#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process/Clock.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/StopSignals.h"

using namespace std::chrono_literals;

namespace {

struct Ending {
  int signal = 0;  // the signal that ended the child, or 0 when it exited
  std::chrono::steady_clock::duration after{};
};

// Runs `body` in a child that watches the stop signals, sends it SIGTERM `times` times, and
// says how and how soon it ended (at most 30 s: then it is killed and the case fails).
Ending RunChild(const std::function<void()>& body, int times) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (!WatchStopSignals()) ::_exit(90);
    body();
    for (;;) ::pause();  // never ends by itself
  }
  ::usleep(200'000);  // the child's watch is in place (a signal before it ends it all the same)
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    if (i > 0) ::usleep(300'000);  // two at once would be one: the kernel keeps one pending
    ::kill(child, SIGTERM);
  }
  int status = 0;
  Ending ending;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > 30s) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "still running 30 s after the signal";
      return ending;
    }
    ::usleep(10'000);
  }
  ending.after = std::chrono::steady_clock::now() - start;
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  return ending;
}

TEST(StopSignals, AProgramThatDoesNotEndIsEndedByTheSignalAfterItsGrace) {
  struct Case {
    const char* what;
    std::function<void()> body;
  };
  const Case cases[] = {
      {"no window took the message", [] {}},
      {"the window thread is held (a box waits)",
       [] {
         // The child's own queue, which nothing takes from.
         static ManualClock clock;
         static MessageQueue unpumped(clock);
         static StopSignalTarget target(unpumped, MSG{});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending ending = RunChild(c.body, 1);
    EXPECT_EQ(ending.signal, SIGTERM);
    // Longer than the history's 5 s and the lab's 3 s at the end.
    EXPECT_GE(ending.after, 9500ms) << "the program has its grace to end by itself";
    EXPECT_LT(ending.after, 25s);
  }
}

TEST(StopSignals, ASecondSignalEndsItAtOnce) {
  const Ending ending = RunChild([] {}, 2);
  EXPECT_EQ(ending.signal, SIGTERM);
  EXPECT_LT(ending.after, 2500ms);
}

}  // namespace
