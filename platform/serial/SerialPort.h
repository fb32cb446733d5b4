// A serial device opened for the program, over termios.
//
// Threads: one receive thread calls Read; any thread may call Write and Stop. Stop wakes a
// Read that is waiting, at once, through an eventfd (closing the descriptor would not wake
// it). The descriptor is closed when the object goes, which its owner arranges only after the
// reading thread has ended, so a reused descriptor number can never be read by an old reader.
//
// A read follows the device's reply timing: it waits for the first byte, then gathers bytes
// until the buffer is full, no byte has come for more than 50 ms, or 25.6 s have passed since
// the first byte. A port that hangs up (an unplugged adapter, a closed pseudo-terminal) never
// blocks again, so any hang-up or read error ends reading for good: Read reports Gone and
// drops what it had gathered.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "platform/process/Error.h"
#include "platform/process/FileDescriptor.h"
#include "platform/process/Types.h"
#include "platform/serial/SerialReadDeadline.h"

class SerialPort {
 public:
  enum class ReadStatus { Data, Stopped, Gone };
  struct ReadResult {
    ReadStatus status;
    std::size_t count;
    std::chrono::steady_clock::time_point first{};  // when its first byte came (steady clock)
  };

  // Opens `path` for this program alone; 8 data bits, no parity, raw input and output, no
  // XON/XOFF, `baud` (0 leaves the rate as it is); stop bits and hardware flow control as the
  // port has them; both queues emptied. A tty another program holds exclusively (TIOCEXCL) is
  // refused, whoever runs this. The error when the device cannot be opened or the driver
  // refuses the rate: its text the path and the reason in words an operator can act on
  // ("/dev/ttyUSB0: in use by another program"), its code the kind, which IsAbsent and IsInUse
  // tell (anything else: no permission, not a serial device, a refused rate).
  static ErrorOr<std::unique_ptr<SerialPort>> Open(const std::string& path, int baud);
  // A device that is not there (yet): the kernel says when it comes.
  static bool IsAbsent(const Error& error);
  // A device that another program holds, by its lock or its exclusive flag (EBUSY).
  static bool IsInUse(const Error& error);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Writes what the port takes at once; true when every byte went.
  bool Write(const BYTE* bytes, std::size_t count);
  ReadResult Read(BYTE* buffer, std::size_t size);
  void Stop();

  // The path it was opened by, and the device that path led to (symbolic links followed).
  const std::string& Path() const { return path_; }
  const std::string& Device() const { return device_; }
  // A pseudo-terminal's slave side. Once gone it never comes back: its number, freed, names the
  // next terminal any program makes.
  bool IsPseudoTerminal() const { return pseudoTerminal_; }

 private:
  SerialPort(FileDescriptor fd, FileDescriptor wakeFd, std::string path, std::string device, bool exclusive,
             bool pseudoTerminal)
      : fd_(std::move(fd)),
        wakeFd_(std::move(wakeFd)),
        path_(std::move(path)),
        device_(std::move(device)),
        exclusive_(exclusive),
        pseudoTerminal_(pseudoTerminal) {}
  FileDescriptor fd_;
  FileDescriptor wakeFd_;
  std::string path_;
  std::string device_;
  const bool exclusive_;  // this program set the tty's exclusive flag, and so clears it
  const bool pseudoTerminal_;
};

// Why this user cannot open `path` for reading and writing, as the open would say it; empty
// when nothing stands in the way. Looks without opening, so a modem line is never touched.
std::string SerialAccessProblem(const std::string& path);

// Sets a rate that has no B... constant of its own; false when the driver refuses it.
bool SetCustomBaudRate(int fd, int baud);
// The rate the line runs at now, as the driver reports it; -1 when it cannot say.
long LineRate(int fd);
