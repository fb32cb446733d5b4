// The receive worker: one thread per open port, handing reads to the window.
#include <array>

#include "app/MainDlg.h"
#include "serial/SerialLink.h"

namespace {

std::atomic<unsigned> workersStarted{0};

}  // namespace

ReceiveWorker::ReceiveWorker(MessageQueue& queue, HWND window, FrameFlags flags, std::shared_ptr<SerialPort> port,
                             unsigned index, int baudRate)
    : queue_(queue),
      window_(window),
      flags_(flags),
      port_(std::move(port)),
      number_(++workersStarted),
      index_(index),
      baudRate_(baudRate),
      thread_(ReceiveThreadProc, this) {}

ReceiveWorker::~ReceiveWorker() {
  queue_.Abandon(token_);
  port_->Stop();
  thread_.join();
}

void ReceiveThreadProc(ReceiveWorker* worker) {
  MessageQueue& queue = worker->Queue();
  const HWND window = worker->Window();
  const FrameFlags& flags = worker->Flags();
  std::array<BYTE, 512> buffer{};
  for (;;) {
    buffer.fill(0);
    const auto read = worker->Port().Read(buffer.data(), 255);
    if (read.status == SerialPort::ReadStatus::Stopped) return;
    // The port has gone (hang-up, unplugged, read error): this worker reads no more, and what
    // it had gathered is not handed over. The window thread closes the port; a post, since it
    // may be busy with anything, and this worker must not wait for it.
    if (read.status == SerialPort::ReadStatus::Gone) {
      queue.Post(MSG{window, WM_PORT_GONE, worker->Number(), 0});
      return;
    }
    if (read.count == 0) continue;
    if (flags.awaitingFrame == 1) {
      flags.frameArrived = 1;
      queue.Send(MSG{window, WM_FRAME_RECEIVED, read.count, reinterpret_cast<LPARAM>(buffer.data())},
                 &worker->Token());
    }
  }
}
