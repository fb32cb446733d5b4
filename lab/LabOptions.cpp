/*
 * Parses and checks what the command line and the config directory give the lab: the broker's URL,
 * the bench's name and the password file. ParseBrokerUrl strips the scheme, then any user, then
 * splits host and port, reporting the first problem through `error`. BrokerAddress::Key rebuilds
 * the address without the user. ReadPasswordFile opens a path without blocking, refuses anything
 * but a regular file closed to group and others, and keeps the first line.
 */
#include "lab/LabOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/process/FileDescriptor.h"

namespace {

constexpr std::uint16_t kMqttPort = 1883;
constexpr std::uint16_t kMqttsPort = 8883;
constexpr std::size_t kLongestBenchName = 64;
constexpr std::size_t kLongestPassword = 4096;

bool ParsePort(const std::string& text, std::uint16_t& port) {
  // Five digits at most, so the value cannot pass 99999 before the range test; leading zeros
  // count, so "08080" gives 8080.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// Well-formed UTF-8 with no control characters.
bool IsPrintableUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Only ASCII controls below 0x20 and DEL are refused here.
    if (c < 0x20 || c == 0x7F) return false;
    // The lead byte's high bits give the length: 110xxxxx two, 1110xxxx three, 11110xxx four. A
    // stray continuation byte, or 0xF8 and up, gives 0 and is refused; "é" is C3 A9, and 0xC3 >> 5
    // is 6, so two bytes.
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::string BrokerAddress::Key() const {
  const std::string host6 = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return (tls ? "mqtts://" : "mqtt://") + host6 + ":" + std::to_string(port);
}

std::optional<BrokerAddress> ParseBrokerUrl(const std::string& url, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<BrokerAddress> {
    if (error) *error = why;
    return std::nullopt;
  };
  BrokerAddress address;
  std::string rest;
  if (url.starts_with("mqtt://")) {
    rest = url.substr(7);
  } else if (url.starts_with("mqtts://")) {
    address.tls = true;
    rest = url.substr(8);
  } else {
    return fail("expected mqtt://[USER@]HOST[:PORT] or mqtts://...");
  }
  address.port = address.tls ? kMqttsPort : kMqttPort;
  // Tested before the user is split off, so these characters are refused anywhere after the
  // scheme.
  if (rest.find_first_of("/?#") != std::string::npos) return fail("a broker's address has no path, query or fragment");
  if (const auto at = rest.rfind('@'); at != std::string::npos) {
    address.user = rest.substr(0, at);
    rest.erase(0, at + 1);
    if (address.user.empty()) return fail("the user name before '@' is empty");
    if (address.user.find(':') != std::string::npos)
      return fail("the password does not go in the address; it is read from " + MqttPasswordPath());
    if (!IsPrintableUtf8(address.user)) return fail("the user name is not printable UTF-8");
  }
  if (rest.starts_with("[")) {
    const auto close = rest.find(']');
    if (close == std::string::npos) return fail("an IPv6 address misses its ']'");
    address.host = rest.substr(1, close - 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return fail("expected ':PORT' after the IPv6 address");
      if (!ParsePort(after.substr(1), address.port)) return fail("the port is not a number from 1 to 65535");
    }
  } else {
    const auto colon = rest.find(':');
    address.host = rest.substr(0, colon);
    if (colon != std::string::npos && !ParsePort(rest.substr(colon + 1), address.port))
      return fail("the port is not a number from 1 to 65535");
  }
  if (address.host.empty()) return fail("the host is missing");
  for (char c : address.host)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '@' || c == '[' || c == ']')
      return fail("the host is not a host name");
  return address;
}

bool IsBenchName(const std::string& name) {
  return !name.empty() && name.size() <= kLongestBenchName && name.find_first_of("/+#") == std::string::npos &&
         IsPrintableUtf8(name);
}

std::string DefaultBenchName() {
  char name[256] = {};
  // One byte short of the zeroed buffer, so a truncated name still ends in a NUL.
  if (gethostname(name, sizeof name - 1) == 0 && IsBenchName(name)) return name;
  return "velnor";
}

std::string MqttPasswordPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // Only an absolute XDG_CONFIG_HOME is used; a relative or empty one falls back to HOME.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/velnor/mqtt-password";
}

PasswordFile ReadPasswordFile(const std::string& path) {
  PasswordFile result;
  // O_NONBLOCK keeps open from waiting on a FIFO for a writer; the S_ISREG test below then refuses
  // it.
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) {
    // A missing file is no error and gives no password: both fields stay empty.
    if (errno != ENOENT) result.error = path + ": " + std::strerror(errno);
    return result;
  }
  struct stat status {};
  if (fstat(file.get(), &status) != 0) {
    result.error = path + ": " + std::strerror(errno);
    return result;
  }
  if (!S_ISREG(status.st_mode)) {
    result.error = path + ": not a regular file";
    return result;
  }
  if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    result.error = path + ": others may read it; make it yours alone (chmod 600)";
    return result;
  }
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t got = read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = path + ": " + std::strerror(errno);
      return result;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked after each append, so up to 511 bytes past the limit may be read before the refusal.
    if (text.size() > kLongestPassword) {
      result.error = path + ": longer than a password";
      return result;
    }
  }
  // Only the first line counts, with a trailing '\r' dropped. An empty file gives an empty
  // password, not nullopt.
  text = text.substr(0, text.find('\n'));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  result.password = text;
  return result;
}
