/*
 * Runs the simulated device. Start checks the options, opens and configures a pseudo-terminal and
 * an eventfd, and hands them to a SimDevice whose worker thread runs Serve. Serve reads request
 * bytes from the master side and answers each with Reply, which logs an entry, pauses and writes
 * through WriteLogged, in one part or two; after an idle timeout it sends a stray byte instead.
 * Every blocking wait (Serve's poll, Pause, WaitWritable) also polls the eventfd, so one write to
 * it in Unplug ends the worker wherever it is, and only then are the descriptors closed. The Sent
 * log is shared with other threads under sentMutex_.
 */
#include "sim/SimDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/process/FileDescriptor.h"
#include "sim/Waveform.h"

namespace {

using Clock = std::chrono::steady_clock;

// The same bound the command line gives --extra; CheckOptions applies it to callers that fill
// SimOptions directly.
constexpr int kLongestExtra = 1 << 20;

// Milliseconds from now to `deadline` for poll, rounded up so that a wait never ends early.
int PollTimeout(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Rounded up, so 1.2 ms left gives 2 and a wait never returns before the deadline; a deadline
  // already passed gives 0, which makes poll only check and return.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Returns the first problem found as a message, or an empty string when every field passes;
// gapAfterBytes needs no upper bound because Reply ignores a split at or past the end of the
// reply.
std::string CheckOptions(const SimOptions& options) {
  using std::chrono::milliseconds;
  if (options.frameLength < 0 || options.frameLength > 255) return "frame length must be 0..255";
  for (const int sensor : options.silentSensors)
    if (sensor < 0 || sensor >= kSensorCount)
      return "silent sensor " + std::to_string(sensor) + " is not 0.." + std::to_string(kSensorCount - 1);
  if (options.replyDelay < milliseconds::zero()) return "reply delay must not be negative";
  if (options.gapAfterBytes < 0) return "gap position must not be negative";
  if (options.gapLength < milliseconds::zero()) return "gap length must not be negative";
  if (options.extraBytes < 0 || options.extraBytes > kLongestExtra) return "extra bytes must be 0..1048576";
  if (options.idleEvery < milliseconds::zero()) return "idle interval must not be negative";
  return {};
}

// cfmakeraw turns off echo, line editing and byte translation, so request and frame bytes pass
// through unchanged in both directions.
bool MakeRaw(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

bool SetFlag(int fd, int getCommand, int setCommand, int flag) {
  const int flags = ::fcntl(fd, getCommand);
  return flags >= 0 && ::fcntl(fd, setCommand, flags | flag) == 0;
}

}  // namespace

std::unique_ptr<SimDevice> SimDevice::Start(const SimOptions& options, std::string* error) {
  auto fail = [error](std::string reason) {
    if (error) *error = std::move(reason);
    return nullptr;
  };
  if (std::string reason = CheckOptions(options); !reason.empty()) return fail(reason);

  int ends[2] = {-1, -1};
  // Nothing is open yet when openpty fails; from here on, the FileDescriptor wrappers close both
  // ends on every early return.
  if (::openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return fail(SystemError("openpty"));
  FileDescriptor master(ends[0]);
  FileDescriptor terminal(ends[1]);
  std::array<char, 128> name{};
  // Each step runs only if every step before it succeeded, so reason names the first failure.
  // Close-on-exec on both ends keeps child processes from holding the pseudo-terminal open. Only
  // the master is non-blocking, which Serve and WriteLogged rely on when they retry on EAGAIN.
  std::string reason;
  // On the master, ptsname_r yields the terminal side's path such as /dev/pts/N; a name longer
  // than the 128-byte buffer makes it fail.
  if (::ptsname_r(master.get(), name.data(), name.size()) != 0)
    reason = SystemError("ptsname");
  else if (!MakeRaw(terminal.get()) || !MakeRaw(master.get()))
    reason = SystemError("raw mode");
  else if (!SetFlag(master.get(), F_GETFD, F_SETFD, FD_CLOEXEC) ||
           !SetFlag(terminal.get(), F_GETFD, F_SETFD, FD_CLOEXEC) ||
           !SetFlag(master.get(), F_GETFL, F_SETFL, O_NONBLOCK))
    reason = SystemError("fcntl");
  // Made only when every earlier step succeeded, so errno at the check below can only come from
  // eventfd itself.
  FileDescriptor wake(reason.empty() ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1);
  if (reason.empty() && !wake) reason = SystemError("eventfd");
  if (!reason.empty()) return fail(reason);

  std::unique_ptr<SimDevice> device(
      new SimDevice(options, std::move(master), std::move(terminal), std::move(wake), name.data()));
  // The thread starts only once the object is fully built, and Unplug joins it before any
  // descriptor closes, so Serve never uses a closed descriptor.
  device->worker_ = std::thread(&SimDevice::Serve, device.get());
  return device;
}

SimDevice::SimDevice(const SimOptions& options, FileDescriptor master, FileDescriptor terminal, FileDescriptor wake,
                     std::string path)
    : options_(options),
      path_(std::move(path)),
      master_(std::move(master)),
      terminal_(std::move(terminal)),
      wake_(std::move(wake)) {}

SimDevice::~SimDevice() { Unplug(); }

void SimDevice::Unplug() {
  // The mutex serializes concurrent calls. The first call sets unplugged_ and does all the work;
  // later ones, the destructor's included, wait for it to finish and then return.
  std::lock_guard lock(unplugMutex_);
  if (unplugged_) return;
  unplugged_ = true;
  const std::uint64_t one = 1;
  // Adding 1 to the eventfd makes it readable, and every poll of the worker watches for that; the
  // write is retried only on EINTR.
  while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
  if (worker_.joinable()) worker_.join();
  // The descriptors close only after the join, master then terminal, which hangs up the program's
  // side.
  master_.reset();
  terminal_.reset();
  wake_.reset();
}

std::vector<std::uint8_t> SimDevice::FrameFor(int sensor, unsigned requestNumber) const {
  return SimulatedFrame(sensor, requestNumber, options_.frameLength, options_.seed);
}

std::vector<std::uint8_t> SimDevice::ReplyFor(int sensor, unsigned requestNumber) const {
  std::vector<std::uint8_t> reply = FrameFor(sensor, requestNumber);
  reply.insert(reply.end(), options_.extraBytes, kFillerByte);
  return reply;
}

std::vector<SentFrame> SimDevice::Sent() const {
  std::lock_guard lock(sentMutex_);
  return sent_;
}

// The worker: reads requests and answers them one after the other until it is woken.
void SimDevice::Serve() {
  // Per-sensor request counters. Every recognized request byte counts, silent sensors included, so
  // each frame stays tied to how often its sensor was asked.
  std::array<unsigned, kSensorCount> requests{};
  Clock::time_point lastTraffic = Clock::now();
  for (;;) {
    int timeout = -1;
    // Without idle bytes the poll waits forever; otherwise it wakes once idleEvery has passed
    // since the last traffic.
    if (options_.idleEvery > std::chrono::milliseconds::zero()) timeout = PollTimeout(lastTraffic + options_.idleEvery);
    pollfd fds[] = {{wake_.get(), POLLIN, 0}, {master_.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    // Any event on the eventfd ends the worker before the master is looked at, and so does a poll
    // error other than EINTR.
    if (ready < 0 || fds[0].revents != 0) return;
    // A timeout with no traffic sends one stray byte, then the idle clock restarts from now.
    if (ready == 0) {
      if (!SendStrayByte()) return;
      lastTraffic = Clock::now();
      continue;
    }
    // The device keeps the terminal side open, so the master is never hung up; anything but
    // readable data means the pseudo-terminal is broken.
    if (!(fds[1].revents & POLLIN)) return;
    std::array<std::uint8_t, 64> bytes;
    const ssize_t count = ::read(master_.get(), bytes.data(), bytes.size());
    // The master is non-blocking, so a spurious wakeup shows up as EAGAIN and loops back; read
    // returning 0, or any other error, ends the worker.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count <= 0) return;
    for (ssize_t i = 0; i < count; ++i) {
      const int sensor = SensorForRequestByte(bytes[i]);
      if (sensor < 0) continue;
      // Post-increment makes a sensor's first request number 0, and the counter advances before
      // the silence check.
      const unsigned requestNumber = requests[sensor]++;
      if (options_.silentSensors.contains(sensor)) continue;
      if (!Reply(sensor, requestNumber)) return;
    }
    // The idle clock restarts after every read, even one holding only ignored bytes, and only
    // after the replies to it have been written.
    lastTraffic = Clock::now();
  }
}

// Indices stay valid because sent_ only grows; kNotLogged tells WriteLogged to skip the log.
std::size_t SimDevice::LogEntry(SentFrame frame) {
  if (!options_.keepSent) return kNotLogged;
  std::lock_guard lock(sentMutex_);
  sent_.push_back(std::move(frame));
  return sent_.size() - 1;
}

bool SimDevice::Reply(int sensor, unsigned requestNumber) {
  // The entry exists before the delay, with no bytes yet, so Sent() shows a request that has been
  // taken but not yet answered.
  const std::size_t entry = LogEntry({sensor, requestNumber, {}});
  if (!Pause(options_.replyDelay)) return false;
  const std::vector<std::uint8_t> reply = ReplyFor(sensor, requestNumber);
  // Example: a 111-byte reply with gapAfterBytes 4 goes out as 4 bytes, a pause, then 107 bytes; a
  // gapAfterBytes of 0, or of at least the reply's size, keeps a single write.
  std::size_t first = reply.size();
  if (options_.gapAfterBytes > 0 && static_cast<std::size_t>(options_.gapAfterBytes) < reply.size())
    first = options_.gapAfterBytes;
  if (!WriteLogged(entry, reply.data(), first)) return false;
  if (first == reply.size()) return true;
  // When Unplug cuts the pause short, the second part is never written and the entry keeps only
  // the first part.
  return Pause(options_.gapLength) && WriteLogged(entry, reply.data() + first, reply.size() - first);
}

bool SimDevice::SendStrayByte() {
  const std::size_t entry = LogEntry({kStray, 0, {}});
  return WriteLogged(entry, &kStrayByte, 1);
}

// Logs the bytes first, so that a reader who has them finds them in Sent(); what could not be
// written is taken out of the log again.
bool SimDevice::WriteLogged(std::size_t entry, const std::uint8_t* bytes, std::size_t count) {
  const bool logging = entry != kNotLogged;
  std::size_t logged = 0;
  if (logging) {
    std::lock_guard lock(sentMutex_);
    std::vector<std::uint8_t>& log = sent_[entry].bytes;
    // Remembers the log size before this part, so a failure can cut the entry back to what was
    // actually written while earlier parts of a split reply stay.
    logged = log.size();
    log.insert(log.end(), bytes, bytes + count);
  }
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop advances by what it took. It gives up on a
  // return of 0, on an error other than EINTR, and on an EAGAIN that WaitWritable does not clear.
  while (done < count) {
    const ssize_t written = ::write(master_.get(), bytes + done, count - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN && WaitWritable()) continue;
    if (logging) {
      std::lock_guard lock(sentMutex_);
      sent_[entry].bytes.resize(logged + done);
    }
    return false;
  }
  if (logging) {
    std::lock_guard lock(sentMutex_);
    // Stamped only after the whole part is written, so the second part of a split reply overwrites
    // the first part's stamp.
    sent_[entry].writtenAt = Clock::now();
  }
  return true;
}

// The program is not reading and the terminal's input queue is full: waits for room; false
// when the device is told to stop meanwhile.
bool SimDevice::WaitWritable() {
  for (;;) {
    pollfd fds[] = {{wake_.get(), POLLIN, 0}, {master_.get(), POLLOUT, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // True only when poll reports an event on the master and none on the eventfd; a poll error or
    // a wake gives false.
    return ready > 0 && fds[0].revents == 0;
  }
}

// Waits `length`; false when the device is told to stop meanwhile.
bool SimDevice::Pause(std::chrono::milliseconds length) {
  // A fixed deadline, so after EINTR or an early return poll resumes with only the time that is
  // left.
  const Clock::time_point deadline = Clock::now() + length;
  for (;;) {
    pollfd wake{wake_.get(), POLLIN, 0};
    const int ready = ::poll(&wake, 1, PollTimeout(deadline));
    // Any event on the eventfd means stop; even a zero length checks it once.
    if (ready > 0) return false;
    if (ready < 0 && errno != EINTR) return false;
    // A zero return is only accepted as the end once the clock confirms the deadline has passed;
    // otherwise the loop polls again for the rest.
    if (ready == 0 && Clock::now() >= deadline) return true;
  }
}
