#include "lab/MqttClient.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "lab/LabMessages.h"

namespace {

constexpr const char* kSystemAuthorities = "/etc/ssl/certs";
// How long the network thread waits on the socket at most: bounds how long an end waits for a
// connection attempt that is still under way.
constexpr int kLoopWaitMs = 250;

// libmosquitto is set up once for the process, and cleaned up at its end.
void InitLibrary() {
  struct Library {
    Library() { mosquitto_lib_init(); }
    ~Library() { mosquitto_lib_cleanup(); }
  };
  static Library library;
}

// Why the broker refused a login (the CONNACK codes of MQTT 3.1.1).
std::string RefusalText(int rc) {
  switch (rc) {
    case 1:
      return "the broker refused the protocol version";
    case 2:
      return "the broker refused the client id";
    case 3:
      return "the broker is unavailable";
    case 4:
      return "the broker refused the user name or password";
    case 5:
      return "the broker refused the login (not authorised)";
    default:
      return "the broker refused the login (code " + std::to_string(rc) + ")";
  }
}

std::string ErrorText(int rc, int savedErrno) {
  if (rc == MOSQ_ERR_ERRNO && savedErrno != 0) {
    std::string text = std::strerror(savedErrno);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
  }
  switch (rc) {
    case MOSQ_ERR_CONN_LOST:
      return "the connection was lost";
    case MOSQ_ERR_NO_CONN:
      return "no connection";
    case MOSQ_ERR_EAI:
      return "the broker's host name is not known";
    case MOSQ_ERR_TLS:
      return "TLS failed";
    case MOSQ_ERR_KEEPALIVE:
      return "the broker stopped answering";
    case MOSQ_ERR_PROTOCOL:
      return "the broker broke the protocol";
    default:
      return mosquitto_strerror(rc);
  }
}

// The library's TLS handshake takes a connection that failed for one still under way and tries
// again at every turn of its loop, at once, saying nothing: a TLS connection's own result is
// read here before the library goes on. nullopt while the connection is under way (waits up
// to `waitMs` for it), "" once it is made, or why it failed. On loopback a refusal comes
// within the library's connect, whose errno (`connectErrno`) then says it.
std::optional<std::string> ConnectionOutcome(int fd, int waitMs, int connectErrno) {
  if (fd < 0) return ErrorText(MOSQ_ERR_NO_CONN, 0);
  pollfd writable{fd, POLLOUT, 0};
  const int ready = ::poll(&writable, 1, waitMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return std::nullopt;
  int error = 0;
  socklen_t length = sizeof error;
  if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) return ErrorText(MOSQ_ERR_ERRNO, error);
  sockaddr_storage peer{};
  length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) return std::string();
  const bool said = connectErrno != 0 && connectErrno != EINPROGRESS && connectErrno != EAGAIN;
  return said ? ErrorText(MOSQ_ERR_ERRNO, connectErrno) : ErrorText(MOSQ_ERR_CONN_LOST, 0);
}

// Why a TLS handshake under way cannot end: the broker closed or reset the connection, which
// the library's handshake would also try again at once, for ever. Empty while it may go on.
std::string HandshakeLost(int fd) {
  if (fd < 0) return {};
  char byte = 0;
  const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  // A reset is read as the end of the stream once the library has taken its error first.
  if (got == 0 || (got < 0 && errno == ECONNRESET)) return "the broker closed the connection";
  if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return ErrorText(MOSQ_ERR_ERRNO, errno);
  return {};
}

}  // namespace

MqttClient::MqttClient(const Settings& settings, Events events)
    : settings_(settings), events_(std::move(events)), mosq_(nullptr, mosquitto_destroy) {}

std::unique_ptr<MqttClient> MqttClient::Start(const Settings& settings, Events events, std::string* error) {
  InitLibrary();
  std::unique_ptr<MqttClient> client(new MqttClient(settings, std::move(events)));
  if (!client->Configure(error)) return nullptr;
  client->thread_ = std::thread([raw = client.get()] { raw->Run(); });
  return client;
}

bool MqttClient::Configure(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  mosq_.reset(mosquitto_new(settings_.clientId.c_str(), true, this));
  if (!mosq_) return fail(std::string("cannot make an MQTT client: ") + std::strerror(errno));
  mosquitto* m = mosq_.get();
  // Publish is called from other threads than the network thread.
  mosquitto_threaded_set(m, true);
  mosquitto_int_option(m, MOSQ_OPT_SEND_MAXIMUM, static_cast<int>(settings_.inFlight));
  // Each message leaves at once rather than being held back to join the next (Nagle): a frame
  // stored is to reach the lab within milliseconds.
  mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_connect_callback_set(m, &MqttClient::OnConnect);
  mosquitto_disconnect_callback_set(m, &MqttClient::OnDisconnect);
  mosquitto_publish_callback_set(m, &MqttClient::OnPublish);
  mosquitto_message_callback_set(m, &MqttClient::OnMessage);
  mosquitto_log_callback_set(m, &MqttClient::OnLog);
  if (!settings_.broker.user.empty()) {
    const char* password = settings_.password ? settings_.password->c_str() : nullptr;
    if (mosquitto_username_pw_set(m, settings_.broker.user.c_str(), password) != MOSQ_ERR_SUCCESS)
      return fail("the user name or password cannot be used");
  }
  if (mosquitto_will_set(m, settings_.statusTopic.c_str(), static_cast<int>(std::strlen(kOffline)), kOffline, 1,
                         true) != MOSQ_ERR_SUCCESS)
    return fail("the status topic cannot be the will's topic: " + settings_.statusTopic);
  if (settings_.broker.tls) {
    const char* caFile = settings_.caFile ? settings_.caFile->c_str() : nullptr;
    const char* caPath = settings_.caFile ? nullptr : kSystemAuthorities;
    const int rc = mosquitto_tls_set(m, caFile, caPath, nullptr, nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS)
      return fail(std::string("cannot use the certificate authorities ") + (caFile ? caFile : caPath) + ": " +
                  ErrorText(rc, errno));
  }
  return true;
}

MqttClient::~MqttClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  // A clean end of the session: the broker drops the will. The disconnect also wakes the
  // network thread from its wait on the socket.
  if (mosq_) mosquitto_disconnect(mosq_.get());
  if (thread_.joinable()) thread_.join();
}

// Refused (nullopt) while a login is on its way: the caller sends it again later, in order.
// Without a connection at all, the library keeps the message and sends it after the login.
std::optional<int> MqttClient::Publish(const std::string& topic, const std::string& payload, bool retain) {
  std::lock_guard connecting(connectMutex_);
  if (connecting_) return std::nullopt;
  int mid = 0;
  const int rc =
      mosquitto_publish(mosq_.get(), &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain);
  if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) return std::nullopt;
  return mid;
}

bool MqttClient::Connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

void MqttClient::Run() {
  mosquitto* m = mosq_.get();
  bool attempted = false;
  bool socketUp = false;
  bool tcpPending = false;  // a TLS connection whose TCP connection is under way
  int connectErrno = 0;
  retry_ = settings_.firstRetry;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    if (!socketUp) {
      refusal_.clear();
      {
        std::lock_guard lock(mutex_);
        lastError_.clear();
      }
      std::unique_lock connecting(connectMutex_);
      connecting_ = true;
      errno = 0;
      const int rc = attempted ? mosquitto_reconnect_async(m)
                               : mosquitto_connect_async(m, settings_.broker.host.c_str(), settings_.broker.port,
                                                         settings_.keepAliveSeconds);
      const int savedErrno = errno;
      connecting.unlock();
      attempted = true;
      connectErrno = savedErrno;
      if (rc != MOSQ_ERR_SUCCESS) {
        Failed(ErrorText(rc, savedErrno));
        WaitBeforeRetry();
        continue;
      }
      socketUp = true;
      tcpPending = settings_.broker.tls;
    }
    if (tcpPending) {
      const std::optional<std::string> outcome = ConnectionOutcome(mosquitto_socket(m), kLoopWaitMs, connectErrno);
      if (!outcome) continue;
      tcpPending = false;
      if (!outcome->empty()) {
        socketUp = false;
        Failed(*outcome);
        WaitBeforeRetry();
        continue;
      }
    }
    lostErrno_ = 0;
    const int rc = mosquitto_loop(m, kLoopWaitMs, 1);
    if (rc == MOSQ_ERR_SUCCESS) {
      if (const std::string lost = settings_.broker.tls && connecting_ ? HandshakeLost(mosquitto_socket(m)) : "";
          !lost.empty()) {
        socketUp = false;
        Failed(lost);
        WaitBeforeRetry();
      }
      continue;
    }
    const int savedErrno = lostErrno_ != 0 ? lostErrno_ : errno;
    socketUp = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    std::string reason = ErrorText(rc, savedErrno);
    std::string tlsError;
    {
      std::lock_guard lock(mutex_);
      tlsError = lastError_;
    }
    if (!refusal_.empty())
      reason = refusal_;
    else if (rc == MOSQ_ERR_TLS && tlsError.find("unexpected eof") != std::string::npos)
      reason = "the broker closed the connection";  // in the handshake, as OpenSSL words it
    else if (rc == MOSQ_ERR_TLS && !tlsError.empty())
      reason = "TLS failed: " + tlsError;
    Failed(reason);
    WaitBeforeRetry();
  }
}

void MqttClient::Failed(const std::string& reason) {
  {
    std::lock_guard lock(mutex_);
    connected_ = false;
  }
  if (events_.notConnected) events_.notConnected(reason);
}

void MqttClient::WaitBeforeRetry() {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, retry_, [this] { return stopping_; });
  retry_ = std::min(retry_ * 2, settings_.lastRetry);
}

void MqttClient::OnConnect(mosquitto* mosq, void* self, int rc) {
  auto& client = *static_cast<MqttClient*>(self);
  client.connecting_ = false;
  if (rc != 0) {
    // The broker closes the connection next; the loop reports the refusal then.
    client.refusal_ = RefusalText(rc);
    return;
  }
  client.retry_ = client.settings_.firstRetry;
  mosquitto_publish(mosq, nullptr, client.settings_.statusTopic.c_str(), static_cast<int>(std::strlen(kOnline)),
                    kOnline, 1, true);
  for (const std::string& filter : client.settings_.subscriptions)
    mosquitto_subscribe(mosq, nullptr, filter.c_str(), 1);
  {
    std::lock_guard lock(client.mutex_);
    client.connected_ = true;
  }
  if (client.events_.connected) client.events_.connected();
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int) {
  // The reason is taken from the loop's result; errno is kept for it before anything else runs.
  static_cast<MqttClient*>(self)->lostErrno_ = errno;
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
  auto& client = *static_cast<MqttClient*>(self);
  if (client.events_.acknowledged) client.events_.acknowledged(mid);
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto& client = *static_cast<MqttClient*>(self);
  if (!client.events_.message || !message->topic) return;
  const std::string payload(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
  client.events_.message(message->topic, payload);
}

void MqttClient::OnLog(mosquitto*, void* self, int level, const char* text) {
  if (level != MOSQ_LOG_ERR || !text) return;
  auto& client = *static_cast<MqttClient*>(self);
  std::lock_guard lock(client.mutex_);
  client.lastError_ = text;
}
