// The window thread's queue: priorities, blocking sends, timers on a manual clock, and the
// nested loop of a message box.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/Clock.h"
#include "platform/window/Dialog.h"
#include "platform/window/MessageQueue.h"
#include "platform/window/Runtime.h"
#include "res/ProgramResourceProvider.h"
#include "support/TestHost.h"

using namespace std::chrono_literals;

namespace {

constexpr HWND kWindow = 7;
constexpr UINT WM_PROBE = WM_USER + 1;

// Timers are told apart by their id, other messages by their wParam, so the handled list shows the
// order in which they were dispatched.
std::string Describe(const MSG& msg) {
  if (msg.message == WM_TIMER) return "timer " + std::to_string(msg.wParam);
  if (msg.message == WM_PAINT) return "paint";
  return "message " + std::to_string(msg.wParam);
}

class QueueTest : public ::testing::Test {
 protected:
  QueueTest() {
    // The result is ten times wParam, so a sender of 1 gets 10; a paint takes the window's pending
    // update.
    queue.SetDispatcher([this](const MSG& msg, MessageQueue::Kind) {
      handled.push_back(Describe(msg));
      if (msg.message == WM_PAINT) queue.TakeUpdate(msg.hwnd);
      return LRESULT{static_cast<LRESULT>(msg.wParam) * 10};
    });
  }

  // Starts a thread that sends `value` (with `token`, when given) and returns once the send
  // waits in the queue.
  std::thread StartSender(WPARAM value, std::atomic<LRESULT>& result, SendToken* token = nullptr) {
    // The loop after this thread waits until the send is queued, so the test only dispatches once
    // the message is there.
    std::thread sender([this, value, &result, token] { result = queue.Send(MSG{kWindow, WM_PROBE, value, 0}, token); });
    while (queue.PendingSends() == 0) std::this_thread::yield();
    return sender;
  }

  ManualClock clock;
  MessageQueue queue{clock};
  std::vector<std::string> handled;
};

// The queue holds a due timer, a posted message and a paint before the send arrives; the send is
// still dispatched first, then the post, the paint and the timer.
TEST_F(QueueTest, SendFromAnotherThreadIsHandledFirstAndBlocksItsSender) {
  queue.SetTimer(kWindow, 1, 30ms);
  clock.Advance(30ms);
  queue.Post(MSG{kWindow, WM_PROBE, 2, 0});
  queue.Invalidate(kWindow, {0, 0, 10, 10}, true);

  std::atomic<LRESULT> result{-1};
  std::thread sender = StartSender(1, result);
  ASSERT_TRUE(queue.DispatchOne());
  sender.join();
  EXPECT_EQ(result, 10) << "the sender gets the handler's result";

  while (queue.DispatchOne()) {
  }
  EXPECT_EQ(handled, (std::vector<std::string>{"message 1", "message 2", "paint", "timer 1"}));
}

// The handler records whether Send has already returned, so it shows the sender waiting until the
// handler is done.
TEST_F(QueueTest, SenderStaysBlockedWhileItsMessageIsHandled) {
  std::atomic<bool> returned{false};
  std::atomic<bool> returnedDuringHandler{true};
  queue.SetDispatcher([&](const MSG&, MessageQueue::Kind) {
    returnedDuringHandler = returned.load();
    return LRESULT{0};
  });
  std::thread sender([&] {
    queue.Send(MSG{kWindow, WM_PROBE, 0, 0});
    returned = true;
  });
  while (queue.PendingSends() == 0) std::this_thread::yield();
  EXPECT_FALSE(returned);
  queue.DispatchOne();
  sender.join();
  EXPECT_FALSE(returnedDuringHandler);
  EXPECT_TRUE(returned);
}

// Both are due at 100 and fire in due order, 30 before 100; timer 1 fires once for its three
// missed ticks.
TEST_F(QueueTest, TimersFireInDueOrderAndALateTickFiresOnceKeepingItsPhase) {
  queue.SetTimer(kWindow, 2, 100ms);
  queue.SetTimer(kWindow, 1, 30ms);
  clock.Advance(100ms);  // timer 1 missed the ticks at 30, 60 and 90
  queue.DispatchAll();
  EXPECT_EQ(handled, (std::vector<std::string>{"timer 1", "timer 2"}));

  handled.clear();
  clock.Advance(19ms);
  queue.DispatchAll();
  EXPECT_TRUE(handled.empty());
  // 120 is 4 times 30: the next tick keeps the timer's phase rather than running 30 ms from when
  // it fired.
  clock.Advance(1ms);  // 120: the next tick of timer 1's 30 ms rhythm
  queue.DispatchAll();
  EXPECT_EQ(handled, (std::vector<std::string>{"timer 1"}));
}

TEST_F(QueueTest, SettingARunningTimerRestartsItAndKillingStopsIt) {
  queue.SetTimer(kWindow, 1, 30ms);
  clock.Advance(20ms);
  // Set again at 20 with 100 ms, so the timer is now due at 120, and 119 passes without a tick.
  queue.SetTimer(kWindow, 1, 100ms);
  clock.Advance(99ms);
  queue.DispatchAll();
  EXPECT_TRUE(handled.empty());
  clock.Advance(1ms);
  queue.DispatchAll();
  EXPECT_EQ(handled.size(), 1u);

  EXPECT_TRUE(queue.KillTimer(kWindow, 1));
  clock.Advance(1000ms);
  queue.DispatchAll();
  EXPECT_EQ(handled.size(), 1u);
  // Killing a timer that is not running returns false.
  EXPECT_FALSE(queue.KillTimer(kWindow, 1));
}

TEST_F(QueueTest, InvalidationsAccumulateOneRectangleAndTheEraseFlag) {
  queue.Invalidate(kWindow, {10, 10, 20, 20}, false);
  queue.Invalidate(kWindow, {30, 5, 40, 15}, true);
  queue.Invalidate(kWindow, {0, 0, 5, 5}, false);
  const auto update = queue.PeekUpdate(kWindow);
  ASSERT_TRUE(update);
  EXPECT_EQ(update->rect, (RECT{0, 0, 40, 20}));
  EXPECT_TRUE(update->erase);
  queue.DispatchAll();
  EXPECT_EQ(handled, (std::vector<std::string>{"paint"}));
  EXPECT_FALSE(queue.PeekUpdate(kWindow));
}

// An abandoned send and a send to a forgotten window both return 0 to their senders and are never
// handled; nothing is left to dispatch.
TEST_F(QueueTest, AbandonedAndForgottenSendsReleaseTheirSendersUnhandled) {
  SendToken token;
  std::atomic<LRESULT> first{-1};
  std::thread sender = StartSender(1, first, &token);
  queue.Abandon(token);
  sender.join();
  EXPECT_EQ(first, 0);

  std::atomic<LRESULT> second{-1};
  sender = StartSender(2, second);
  queue.ForgetWindow(kWindow);
  sender.join();
  EXPECT_EQ(second, 0);
  EXPECT_FALSE(queue.DispatchOne());
  EXPECT_TRUE(handled.empty());
}

// A dialog that counts the timer ticks and probe messages it handles.
class ProbeDialog : public CDialog {
 public:
  ProbeDialog() : CDialog(100) {}
  int ticks = 0;
  std::vector<WPARAM> probes;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER) ++ticks;
    if (message == WM_PROBE) probes.push_back(wParam);
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

// While the box is open, the nested loop must go on handling the timer and the send queued before
// the box was opened.
TEST(NestedLoop, AnOpenMessageBoxKeepsDispatchingSendsAndTicks) {
  ManualClock clock;
  TestHost host;
  Runtime runtime(host, clock, ProgramResources(), "velnor");
  ProbeDialog dialog;
  int ticksWhileOpen = 0;
  std::vector<WPARAM> probesWhileOpen;
  std::thread sender;

  host.onBox = [&](const TestHost::Box&) {
    // Pumps until three ticks have been handled, or until 1000 ms past the clock's current time.
    runtime.PumpUntil([&] { return dialog.ticks >= 3; }, clock.Now() + 1000ms);
    ticksWhileOpen = dialog.ticks;
    probesWhileOpen = dialog.probes;
    return IDOK;
  };
  host.body = [&](CDialog&) {
    dialog.SetTimer(1, 30);
    // The send comes from another thread, and the box opens only once it waits in the queue, so it
    // can be handled only in the box's nested loop.
    sender = std::thread([&] { dialog.SendMessage(WM_PROBE, 42); });
    while (runtime.Queue().PendingSends() == 0) std::this_thread::yield();
    dialog.MessageBox("waiting");
  };
  dialog.DoModal();
  sender.join();

  EXPECT_EQ(ticksWhileOpen, 3);
  EXPECT_EQ(probesWhileOpen, (std::vector<WPARAM>{42}));
  ASSERT_EQ(host.boxes.size(), 1u);
  // The box's caption must be the title given to Runtime.
  EXPECT_EQ(host.boxes[0].caption, "velnor") << "a box without a caption shows the application title";
}

}  // namespace
