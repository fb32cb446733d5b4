#include "platform/serial/SerialPort.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <filesystem>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr unsigned kUnix98PtySlaveMajor = 136;  // 136..143
constexpr unsigned kBsdPtySlaveMajor = 3;
// A UART sets the nearest rate its clock divides to; beyond this the line cannot talk.
constexpr long kRateTolerancePercent = 3;

struct StandardRate {
  int baud;
  speed_t constant;
};

constexpr StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

constexpr const char* kInUse = "in use by another program";

// The reason for an errno of open(), in words that say what to do.
std::string OpenFailure(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no such device: is the adapter plugged in?";
    case EBUSY:
      return kInUse;  // TIOCEXCL set by the program that has it
    case EACCES:
    case EPERM: {
      // Serial devices belong to a group (dialout on Debian) that may read and write them.
      struct stat status {};
      if (::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) &&
          status.st_gid != 0) {
        if (const group* owner = ::getgrgid(status.st_gid))
          return std::string("Permission denied: add your account to the '") + owner->gr_name +
                 "' group and log in again";
      }
      return "Permission denied";
    }
    default:
      return std::strerror(error);
  }
}

// A pseudo-terminal's slave side, where the exclusive flag would outlive a program that is
// killed: the master (the device's side) keeps the terminal alive, so no last close clears it.
bool IsPseudoTerminal(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const unsigned kind = major(status.st_rdev);
  return (kind >= kUnix98PtySlaveMajor && kind < kUnix98PtySlaveMajor + 8) || kind == kBsdPtySlaveMajor;
}

// Raw mode: no echo, no line editing or signals, no CR/LF translation, no output processing;
// 8 data bits, no parity. Stop bits (CSTOPB) and hardware flow control (CRTSCTS) stay. XON/XOFF
// goes: Linux turns IXON on for every tty it opens, and a reply is binary, so it would swallow
// 0x11 and 0x13 samples and a 0x13 would stop every later request from going out.
void MakeRaw(termios& t) {
  t.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | INPCK | IXON | IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

bool SetStandardRate(termios& t, int baud) {
  for (const StandardRate& rate : kStandardRates) {
    if (rate.baud == baud) {
      cfsetispeed(&t, rate.constant);
      cfsetospeed(&t, rate.constant);
      return true;
    }
  }
  return false;
}

// Waits until `fd` or the wake descriptor is ready, or `deadline` passes (none: wait for ever).
// Returns the revents of both.
std::pair<short, short> Wait(int fd, int wakeFd, const SteadyClock::time_point* deadline) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    timespec timeout{};
    timespec* limit = nullptr;
    if (deadline) {
      const auto left = std::max(*deadline - SteadyClock::now(), SteadyClock::duration::zero());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
      limit = &timeout;
    }
    const int ready = ::ppoll(fds, 2, limit, nullptr);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return {POLLERR, 0};
    return {fds[0].revents, fds[1].revents};
  }
}

}  // namespace

bool SerialPort::IsAbsent(const Error& error) {
  return error.code == ENOENT || error.code == ENODEV || error.code == ENXIO;
}

bool SerialPort::IsInUse(const Error& error) { return error.code == EBUSY; }

ErrorOr<std::unique_ptr<SerialPort>> SerialPort::Open(const std::string& path, int baud) {
  // Every reason names the path first: the operator sees which device the COM name led to.
  auto fail = [&](int code, const std::string& why) { return Error{code, path + ": " + why}; };
  // What the open took and the call that failed, when nothing more can be said to the operator.
  auto failed = [&](const char* call) {
    const int code = errno;
    return fail(code, std::string(call) + ": " + std::strerror(code));
  };
  FileDescriptor port(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!port) {
    const int why = errno;
    return fail(why, OpenFailure(path, why));
  }
  const int fd = port.get();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return fail(EBUSY, kInUse);
    return failed("flock");
  }
  // Another program that holds the tty exclusively keeps it, even from root (whom the kernel
  // would let through): its flag is its own, neither passed nor cleared here.
  int heldExclusively = 0;
  if (::ioctl(fd, TIOCGEXCL, &heldExclusively) == 0 && heldExclusively != 0) return fail(EBUSY, kInUse);
  // Real ports lose the exclusive flag on their last close, however the program ends; on a
  // pseudo-terminal it would stay set after a kill and lock every other user out, so there the
  // lock alone keeps other programs away.
  bool exclusive = false;
  const bool pseudoTerminal = ::IsPseudoTerminal(fd);
  if (!pseudoTerminal) {
    if (::ioctl(fd, TIOCEXCL) == 0)
      exclusive = true;
    else if (errno != ENOTTY)
      return failed("TIOCEXCL");
  }

  termios t{};
  if (::tcgetattr(fd, &t) != 0) return fail(ENOTTY, "not a serial device");
  MakeRaw(t);
  const bool standard = baud > 0 && SetStandardRate(t, baud);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return failed("tcsetattr");
  if (baud != 0) {
    const bool set = baud > 0 && (standard || SetCustomBaudRate(fd, baud));
    const long actual = set ? LineRate(fd) : -1;
    const long asked = baud;
    if (!set || (actual >= 0 && std::labs(actual - asked) * 100 > asked * kRateTolerancePercent))
      return fail(EINVAL, "the driver refused " + std::to_string(baud) + " baud");
  }
  ::tcflush(fd, TCIOFLUSH);

  FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return failed("eventfd");
  std::error_code ignored;
  std::string device = std::filesystem::canonical(path, ignored).string();
  if (device.empty()) device = path;
  return std::unique_ptr<SerialPort>(
      new SerialPort(std::move(port), std::move(wake), path, std::move(device), exclusive, pseudoTerminal));
}

std::string SerialAccessProblem(const std::string& path) {
  // As the open would judge it: by this program's own user, groups and capabilities.
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0) return {};
  return OpenFailure(path, errno);
}

SerialPort::~SerialPort() {
  // The tty's exclusive flag outlives this descriptor otherwise; cleared only when set here.
  if (exclusive_) ::ioctl(fd_.get(), TIOCNXCL);
}

bool SerialPort::Write(const BYTE* bytes, std::size_t count) {
  for (;;) {
    const ssize_t put = ::write(fd_.get(), bytes, count);
    if (put < 0 && errno == EINTR) continue;
    return put >= 0 && static_cast<std::size_t>(put) == count;
  }
}

void SerialPort::Stop() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_.get(), &one, sizeof one);
}

SerialPort::ReadResult SerialPort::Read(BYTE* buffer, std::size_t size) {
  std::size_t count = 0;
  SteadyClock::time_point first{}, last{};
  while (count < size) {
    SteadyClock::time_point deadline{};
    if (count > 0) deadline = ReadDeadline(first, last);
    const auto [port, wake] = Wait(fd_.get(), wakeFd_.get(), count > 0 ? &deadline : nullptr);
    if (wake) return {ReadStatus::Stopped, 0};
    if (port == 0) {
      if (count > 0 && ReadDeadlinePassed(deadline, SteadyClock::now())) break;
      continue;
    }
    if (port & (POLLERR | POLLNVAL)) return {ReadStatus::Gone, 0};
    const ssize_t got = ::read(fd_.get(), buffer + count, size - count);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return {ReadStatus::Gone, 0};  // end of file or an error: the port has gone
    last = SteadyClock::now();
    if (count == 0) first = last;
    count += static_cast<std::size_t>(got);
  }
  return {ReadStatus::Data, count, first};
}
