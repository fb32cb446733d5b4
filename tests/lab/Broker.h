// A real mosquitto broker for the tests, on a free loopback port, with a configuration made
// for it in a folder of its own: anonymous or with one login, plain or TLS, its state kept
// across a stop and a start (so a subscriber's session and queued messages survive).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

struct BrokerSetup {
  std::optional<std::string> user;  // with a password: logins are required
  std::string password;
  std::optional<std::filesystem::path> certificate;  // with its key: a TLS listener
  std::filesystem::path key;
};

class Broker {
 public:
  Broker(std::filesystem::path folder, BrokerSetup setup = {});
  ~Broker();
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  // Starts the broker and waits until it takes connections; false when it did not.
  bool Start();
  // Stops it (SIGTERM: it keeps its state) and waits for its end.
  void Stop();
  std::uint16_t Port() const { return port_; }
  std::string Url(const std::string& user = "") const;

 private:
  std::filesystem::path folder_;
  BrokerSetup setup_;
  std::uint16_t port_;
  pid_t pid_ = -1;
};

// A port on 127.0.0.1 that nothing listens on now.
std::uint16_t FreeLoopbackPort();

// A certificate authority and a server certificate for 127.0.0.1 signed by it, made with
// openssl in `folder`: ca.pem, server.pem, server.key. False when openssl failed.
bool MakeTestAuthority(const std::filesystem::path& folder, const std::string& name = "ca");
bool MakeServerCertificate(const std::filesystem::path& folder, const std::string& authority = "ca");
