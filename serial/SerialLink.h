// The serial link's process-wide state: the open port, its receive worker, and a port whose
// device went away.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/DeviceWatch.h"
#include "platform/MessageQueue.h"
#include "platform/SerialPort.h"

// The two flags the window thread and a receive worker share for the request in flight.
struct FrameFlags {
  std::atomic<int>& awaitingFrame;  // set by the window thread while a request waits for its answer
  std::atomic<int>& frameArrived;   // set by the worker as it hands a read over
};

// The receive worker of one open port. It blocks in the port's read, and while a request
// awaits its answer hands every read to the window with a synchronous WM_FRAME_RECEIVED
// through the window thread's queue. It only ever reads the port it was started with, and
// touches nothing of the window's but the queue, the window's handle and the two flags. When
// that port hangs up (an adapter pulled out) it posts WM_PORT_GONE with its number and ends;
// the window thread retires it.
//
// Retiring it (destruction, on the window thread) never waits on a worker that is inside its
// send: the send is abandoned first, then the read is woken, then the thread is joined. The
// worker holds the port until it has ended, so the descriptor is closed only after that.
class ReceiveWorker {
 public:
  // The worker of COM<index + 1>, opened at `baudRate`, for `window` on the thread of `queue`.
  ReceiveWorker(MessageQueue& queue, HWND window, FrameFlags flags, std::shared_ptr<SerialPort> port,
                unsigned index, int baudRate);
  ~ReceiveWorker();
  ReceiveWorker(const ReceiveWorker&) = delete;
  ReceiveWorker& operator=(const ReceiveWorker&) = delete;

  MessageQueue& Queue() const { return queue_; }
  HWND Window() const { return window_; }
  const FrameFlags& Flags() const { return flags_; }
  SerialPort& Port() const { return *port_; }
  SendToken& Token() { return token_; }
  // Tells this worker's WM_PORT_GONE from that of a worker retired since.
  unsigned Number() const { return number_; }
  unsigned Index() const { return index_; }
  int BaudRate() const { return baudRate_; }

 private:
  MessageQueue& queue_;
  const HWND window_;  // taken when the worker starts: the dialog's handle is the window thread's
  const FrameFlags flags_;
  std::shared_ptr<SerialPort> port_;
  const unsigned number_;
  const unsigned index_;
  const int baudRate_;
  SendToken token_;
  std::thread thread_;
};

// A port whose device went away, kept until a port is opened again: what to reopen, and,
// while reconnecting is on, the watch that tells when its device may be back.
struct LostPort {
  unsigned index = 0;
  int baudRate = 0;
  std::string path;    // as it was opened
  std::string device;  // where that path led
  std::string caption;  // the window's caption before it said that it waits
  // Set by the watch when it posts WM_PORT_DEVICE_CHANGED, cleared when that is handled: one
  // such message at a time, however many changes the kernel reports.
  std::atomic<bool> posted{false};
  std::unique_ptr<DeviceWatch> watch;  // declared last: it stops before `posted` goes
};

// All are used on the window thread only: the worker reads its own port, not g_hComm.
extern std::shared_ptr<SerialPort> g_hComm;
extern std::unique_ptr<ReceiveWorker> g_pRxThread;
extern std::unique_ptr<LostPort> g_pLostPort;

// Retires the worker and closes the port; the descriptor is released.
void ClosePort();

// Writes `count` bytes to `port`; 1 when they all went at once, 0 otherwise (no port, a port
// that has gone, or a write the driver only partly took).
int SendBytes(const std::shared_ptr<SerialPort>& port, const BYTE* bytes, int count);

// The worker's body: reads until its port is stopped or gone.
void ReceiveThreadProc(ReceiveWorker* worker);
