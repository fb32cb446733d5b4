// One connection to an MQTT broker through libmosquitto, kept up by a network thread of its
// own: it connects, and after any failure or loss waits (a back-off that doubles up to a
// bound) and connects again, for as long as the object lives. The broker learns the bench's
// status topic as its will, so a bench that dies shows `offline`; `online` goes out at each
// connection.
//
// Threads: Publish may be called from any thread. Every event runs on the network thread and
// must not block for long; it never touches a window (the lab posts to the window thread).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lab/LabOptions.h"

struct mosquitto;
struct mosquitto_message;

class MqttClient {
 public:
  struct Settings {
    BrokerAddress broker;
    std::optional<std::string> password;
    std::optional<std::string> caFile;  // otherwise the system's authorities (/etc/ssl/certs)
    std::string clientId;
    std::string statusTopic;                 // the will's topic; `online` is published there
    std::vector<std::string> subscriptions;  // QoS 1, renewed at every connection
    int keepAliveSeconds = 30;
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds lastRetry{30'000};
    unsigned inFlight = 128;  // messages the library sends before their acknowledgements
  };
  struct Events {
    std::function<void()> connected;
    std::function<void(const std::string& reason)> notConnected;  // a failed attempt or a loss
    std::function<void(int mid)> acknowledged;                    // the broker has a message
    std::function<void(const std::string& topic, const std::string& payload)> message;
  };

  // Starts the network thread, which connects at once. nullptr, with `error`, when the
  // settings cannot be used (a certificate file that cannot be read, no memory).
  static std::unique_ptr<MqttClient> Start(const Settings& settings, Events events, std::string* error);
  // Stops the network thread and ends the connection without a will.
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Queues a QoS 1 message; the library sends it once connected, and again after a loss until
  // the broker acknowledges it. Returns its message id, or nullopt when the library refused it.
  std::optional<int> Publish(const std::string& topic, const std::string& payload, bool retain = false);
  bool Connected() const;

 private:
  MqttClient(const Settings& settings, Events events);
  bool Configure(std::string* error);
  void Run();
  void WaitBeforeRetry();
  void Failed(const std::string& reason);

  static void OnConnect(mosquitto* mosq, void* self, int rc);
  static void OnDisconnect(mosquitto* mosq, void* self, int rc);
  static void OnPublish(mosquitto* mosq, void* self, int mid);
  static void OnMessage(mosquitto* mosq, void* self, const mosquitto_message* message);
  static void OnLog(mosquitto* mosq, void* self, int level, const char* text);

  Settings settings_;
  Events events_;
  std::unique_ptr<mosquitto, void (*)(mosquitto*)> mosq_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool connected_ = false;
  // From the moment a connection is asked for until the broker answers the login, nothing may
  // be published: the library could write a message on the socket before the login, and the
  // broker drops such a connection. The lock is held across the publish and the connect
  // themselves; the login's answer clears the flag without it (the library calls back under
  // locks of its own, which Publish takes after this one).
  std::mutex connectMutex_;
  std::atomic<bool> connecting_{false};
  // Network thread only.
  std::chrono::milliseconds retry_{0};
  std::string refusal_;    // why the broker refused the last login
  std::string lastError_;  // the library's last error line (TLS says why here)
  int lostErrno_ = 0;
};
