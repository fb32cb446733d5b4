// What the command line says about the lab: the broker to publish to, the bench's name, the
// certificate authorities to trust and whether the broker may drive the bench.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct BrokerAddress {
  bool tls = false;  // mqtts://
  std::string user;  // empty: no login
  std::string host;
  std::uint16_t port = 0;

  // The broker as the acknowledgement table keys it: scheme, host and port (the user is not
  // part of it, so a new login keeps what the broker already acknowledged).
  std::string Key() const;
};

struct LabOptions {
  BrokerAddress broker;
  std::string bench;                  // the bench's name in every topic
  std::optional<std::string> caFile;  // --mqtt-ca; otherwise the system's authorities
  bool commands = false;              // --mqtt-commands
  std::optional<std::string> password;
};

// `mqtt://[USER@]HOST[:PORT]` or `mqtts://...` (ports 1883 and 8883 by default; an IPv6
// address in brackets). nullopt, with `error` saying why, for anything else.
std::optional<BrokerAddress> ParseBrokerUrl(const std::string& url, std::string* error);

// A bench's name is one topic level: not empty, at most 64 bytes, UTF-8 without control
// characters, and none of '/', '+', '#'.
bool IsBenchName(const std::string& name);
// The host's name, the bench's name unless --bench gives one; "velnor" when the host has
// none that is a bench name.
std::string DefaultBenchName();

// The password file: $XDG_CONFIG_HOME/velnor/mqtt-password (~/.config/...).
std::string MqttPasswordPath();

struct PasswordFile {
  std::optional<std::string> password;  // its first line; nullopt when there is no file
  std::string error;                    // why it is refused; empty when it is not
};
// Reads the password file at `path`. No file: no password. A file that group or others may
// read is refused (the password would be theirs too), as is one that is no regular file.
PasswordFile ReadPasswordFile(const std::string& path);
