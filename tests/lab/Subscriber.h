// A subscriber to every topic of the benches, as a lab's dashboard would be: its session is
// kept by the broker (across the broker's restart too), so nothing published while it was
// away is lost to it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;

struct Received {
  std::string topic;
  std::string payload;
  bool retained = false;
  std::chrono::system_clock::time_point at;
};

class Subscriber {
 public:
  // Connects to 127.0.0.1:`port` and subscribes to `filter` at QoS 1; waits for the
  // subscription.
  Subscriber(std::uint16_t port, const std::string& filter = "velnor/#", const std::string& id = "velnor-test-lab");
  ~Subscriber();
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  bool Subscribed(std::chrono::milliseconds limit);
  // Waits until `done` holds for what was received, at most `limit`.
  bool WaitFor(const std::function<bool(const std::vector<Received>&)>& done, std::chrono::milliseconds limit);
  std::vector<Received> All() const;
  // Publishes `payload` to `topic` at QoS 1.
  void Publish(const std::string& topic, const std::string& payload);

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnSubscribe(mosquitto*, void* self, int, int, const int*);
  static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* message);

  mosquitto* mosq_ = nullptr;
  std::string filter_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool subscribed_ = false;
  std::vector<Received> received_;
};

// The received messages whose topic ends with `suffix`.
std::vector<Received> WithTopicEnding(const std::vector<Received>& all, const std::string& suffix);
