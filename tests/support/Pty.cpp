/*
 * Opens a pseudo-terminal pair once, in the constructor: the test writes to and reads from the
 * controlling side, the program opens the device side by DevicePath, and Unplug closes the test's
 * side early.
 */
#include "support/Pty.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <stdexcept>

Pty::Pty() {
  char name[256];
  int master = -1;
  int slave = -1;
  // On failure nothing is held and the constructor throws; on success both descriptors pass at
  // once to owners that close them.
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  master_.reset(master);
  slave_.reset(slave);
  // The device side stays as Linux opens it (cooked): making it raw is the program's job.
  path_ = name;
}

// Closes the test's side here; the device side's owner closes it when the members are destroyed.
Pty::~Pty() { Unplug(); }

void Pty::Write(const std::vector<BYTE>& bytes) {
  // A single write call: an empty vector writes nothing, and any short count throws.
  if (!bytes.empty() && ::write(master_.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("short write to the pseudo-terminal");
}

// Returns once `count` bytes have come, or fewer when the deadline passes or a read fails; the
// deadline is fixed once, and each pass polls only for the time left.
std::vector<BYTE> Pty::Read(std::size_t count, std::chrono::milliseconds limit) {
  std::vector<BYTE> bytes;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (bytes.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{master_.get(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
    BYTE buffer[512];
    // Never asks for more than is still wanted, so bytes past `count` stay for the next Read.
    const ssize_t got = ::read(master_.get(), buffer, std::min(sizeof buffer, count - bytes.size()));
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

// Closes only the test's side; the device descriptor stays open until the object goes.
void Pty::Unplug() { master_.reset(); }
