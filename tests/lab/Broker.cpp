/*
 * Runs a mosquitto broker as a child process for the tests, and makes certificates with openssl.
 * The constructor picks a free loopback port and writes mosquitto.conf, with persistence in state/
 * and, as BrokerSetup asks, a TLS key pair and a one-login password file. Start forks and execs
 * mosquitto, then polls the port until it accepts. Stop sends SIGTERM and reaps the child, and the
 * destructor calls Stop.
 */
#include "lab/Broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace {

bool Accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

// Binding to port 0 lets the kernel choose a port, which getsockname then reads back. The socket
// is closed before returning, so mosquitto can bind that port.
std::uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

Broker::Broker(std::filesystem::path folder, BrokerSetup setup)
    : folder_(std::move(folder)), setup_(std::move(setup)), port_(FreeLoopbackPort()) {
  std::filesystem::create_directories(folder_ / "state");
  std::ofstream config(folder_ / "mosquitto.conf");
  config << "user root\n"
         << "listener " << port_ << " 127.0.0.1\n"
         << "persistence true\n"
         << "persistence_location " << (folder_ / "state").string() << "/\n"
         << "autosave_interval 0\n"
         << "max_queued_messages 0\n"
         << "max_inflight_messages 1000\n"
         << "log_dest file " << (folder_ / "broker.log").string() << "\n";
  if (setup_.certificate)
    config << "certfile " << setup_.certificate->string() << "\nkeyfile " << setup_.key.string() << "\n";
  if (setup_.user) {
    const std::filesystem::path passwords = folder_ / "passwords";
    // With -c, mosquitto_passwd writes the file anew holding this single login; its exit status is
    // not checked.
    Shell("mosquitto_passwd -b -c '" + passwords.string() + "' '" + *setup_.user + "' '" + setup_.password +
          "' >/dev/null 2>&1");
    config << "allow_anonymous false\npassword_file " << passwords.string() << "\n";
  } else {
    config << "allow_anonymous true\n";
  }
}

Broker::~Broker() { Stop(); }

bool Broker::Start() {
  const std::string config = (folder_ / "mosquitto.conf").string();
  const std::string log = (folder_ / "broker.out").string();
  pid_ = ::fork();
  // The log descriptor carries O_CLOEXEC, so it closes at exec while its dup2 copies on 1 and 2
  // stay open for mosquitto. 127 is the child's status when exec fails.
  if (pid_ == 0) {
    // Its warnings (such as being run as root) go to its folder, not into the test's output.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execlp("mosquitto", "mosquitto", "-c", config.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Polls every 10 ms up to 500 times, about 5 s in all. A child that has already exited is reaped
  // and forgotten, but on a timeout pid_ is kept, so Stop still ends it.
  for (int i = 0; i < 500; ++i) {
    if (Accepts(port_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void Broker::Stop() {
  // Does nothing once stopped or never started, so the destructor running after an explicit Stop
  // is harmless.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string Broker::Url(const std::string& user) const {
  const std::string scheme = setup_.certificate ? "mqtts://" : "mqtt://";
  return scheme + (user.empty() ? "" : user + "@") + "127.0.0.1:" + std::to_string(port_);
}

bool MakeTestAuthority(const std::filesystem::path& folder, const std::string& name) {
  const std::string base = (folder / name).string();
  return Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Velnor test " + name + "' -keyout '" +
               base + ".key' -out '" + base + ".pem' >/dev/null 2>&1") == 0;
}

bool MakeServerCertificate(const std::filesystem::path& folder, const std::string& authority) {
  const std::string dir = folder.string();
  const std::string ca = (folder / authority).string();
  {
    std::ofstream extensions(folder / "server.ext");
    extensions << "subjectAltName = IP:127.0.0.1, DNS:localhost\n";
  }
  return Shell("openssl req -newkey rsa:2048 -nodes -subj '/CN=127.0.0.1' -keyout '" + dir + "/server.key' -out '" +
               dir + "/server.csr' >/dev/null 2>&1") == 0 &&
         Shell("openssl x509 -req -in '" + dir + "/server.csr' -CA '" + ca + ".pem' -CAkey '" + ca +
               ".key' -CAcreateserial -days 2 -extfile '" + dir + "/server.ext' -out '" + dir +
               "/server.pem' >/dev/null 2>&1") == 0;
}
