// The receive worker: one thread per open port, handing reads to the window.
#include "serial/ReceiveWorker.h"

#include <array>

#include "app/MainDlg.h"

namespace {

std::atomic<unsigned> workersStarted{0};

}  // namespace

ReceiveWorker::ReceiveWorker(MessageQueue& queue, HWND window, FrameFlags flags, SerialPort& port)
    : queue_(queue),
      port_(port),
      number_(++workersStarted),
      thread_(ReceiveThreadProc, std::ref(queue), window, flags, std::ref(port), number_, std::ref(token_)) {}

ReceiveWorker::~ReceiveWorker() {
  queue_.Abandon(token_);
  port_.Stop();
  thread_.join();
}

void ReceiveThreadProc(MessageQueue& queue, HWND window, FrameFlags flags, SerialPort& port, unsigned number,
                       SendToken& token) {
  std::array<BYTE, 512> buffer{};
  for (;;) {
    buffer.fill(0);
    const auto read = port.Read(buffer.data(), 255);
    if (read.status == SerialPort::ReadStatus::Stopped) return;
    // The port has gone (hang-up, unplugged, read error): this worker reads no more, and what
    // it had gathered is not handed over. The window thread closes the port; a post, since it
    // may be busy with anything, and this worker must not wait for it.
    if (read.status == SerialPort::ReadStatus::Gone) {
      queue.Post(MSG{window, WM_PORT_GONE, number, 0});
      return;
    }
    if (read.count == 0) continue;
    // A read that began before the request went out is what an earlier request got too late
    // (its time-out passed, and this request followed): not this one's answer.
    if (flags.awaitingFrame == 1 && read.first.time_since_epoch().count() >= flags.requestSentAt) {
      flags.frameArrived = 1;
      queue.Send(MSG{window, WM_FRAME_RECEIVED, read.count, reinterpret_cast<LPARAM>(buffer.data())}, &token);
    }
  }
}
