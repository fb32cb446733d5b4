// The receive worker of one open port.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/serial/SerialPort.h"
#include "platform/window/MessageQueue.h"

// The flags the window thread and a receive worker share for the request in flight.
struct FrameFlags {
  std::atomic<int>& awaitingFrame;  // set by the window thread while a request waits for its answer
  std::atomic<int>& frameArrived;   // set by the worker as it hands a read over
  // When the request that waits was sent, by the steady clock (its count since the clock's
  // epoch), set before awaitingFrame: a read whose first byte came before it is no answer to it.
  std::atomic<std::chrono::steady_clock::rep>& requestSentAt;
};

// The receive worker of one open port. It blocks in the port's read, and while a request
// awaits its answer hands every read that began after the request was sent to the window with a synchronous
// WM_FRAME_RECEIVED through the window thread's queue. It only ever reads the port it was started with, and touches
// nothing of the window's but the queue, the window's handle and the two flags. When that port hangs up (an adapter
// pulled out) it posts WM_PORT_GONE with its number and ends; the window thread retires it.
//
// Retiring it (destruction, on the window thread) never waits on a worker that is inside its
// send: the send is abandoned first, then the read is woken, then the thread is joined. The
// port must outlive the worker, so that its descriptor is closed only after the thread ended.
class ReceiveWorker {
 public:
  // The worker of `port`, for `window` on the thread of `queue`.
  ReceiveWorker(MessageQueue& queue, HWND window, FrameFlags flags, SerialPort& port);
  ~ReceiveWorker();
  ReceiveWorker(const ReceiveWorker&) = delete;
  ReceiveWorker& operator=(const ReceiveWorker&) = delete;

  // Tells this worker's WM_PORT_GONE from that of a worker retired since.
  unsigned Number() const { return number_; }

 private:
  MessageQueue& queue_;
  SerialPort& port_;
  const unsigned number_;
  SendToken token_;
  std::thread thread_;  // declared last: it starts once everything it uses is in place
};

// The worker's body: reads `port` until it is stopped or gone, handing reads to `window` while
// a request awaits one (a send made with `token`), and posting WM_PORT_GONE with `number` when
// the port has gone.
void ReceiveThreadProc(MessageQueue& queue, HWND window, FrameFlags flags, SerialPort& port, unsigned number,
                       SendToken& token);
