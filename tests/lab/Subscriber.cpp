/*
 * Wraps a libmosquitto client whose network thread, started at construction, drives three static
 * callbacks that get this object as user data. A successful connect subscribes to filter_ at QoS
 * 1, the acknowledgement sets subscribed_, and each message is appended to received_. The
 * callbacks change that state under mutex_ and then notify changed_, which Subscribed and WaitFor
 * wait on with a predicate and a time limit.
 */
#include "lab/Subscriber.h"

#include <mosquitto.h>

Subscriber::Subscriber(std::uint16_t port, const std::string& filter, const std::string& id) : filter_(filter) {
  mosquitto_lib_init();
  // clean_session is false, so the broker keeps this id's subscription and its queued QoS 1
  // messages while the client is away.
  mosq_ = mosquitto_new(id.c_str(), false, this);
  mosquitto_connect_callback_set(mosq_, &Subscriber::OnConnect);
  mosquitto_subscribe_callback_set(mosq_, &Subscriber::OnSubscribe);
  mosquitto_message_callback_set(mosq_, &Subscriber::OnMessage);
  // Reconnects after a fixed one second, without backoff.
  mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
  mosquitto_connect_async(mosq_, "127.0.0.1", port, 60);
  mosquitto_loop_start(mosq_);
}

Subscriber::~Subscriber() {
  mosquitto_disconnect(mosq_);
  // Disconnecting first lets the loop thread end, so the non-forced stop can join it before
  // destroy frees the handle.
  mosquitto_loop_stop(mosq_, false);
  mosquitto_destroy(mosq_);
}

bool Subscriber::Subscribed(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return subscribed_; });
}

bool Subscriber::WaitFor(const std::function<bool(const std::vector<Received>&)>& done,
                         std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // done runs while mutex_ is held, so it must not call All.
  return changed_.wait_for(lock, limit, [&] { return done(received_); });
}

std::vector<Received> Subscriber::All() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void Subscriber::Publish(const std::string& topic, const std::string& payload) {
  mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false);
}

void Subscriber::OnConnect(mosquitto* mosq, void* self, int rc) {
  // Runs on every successful connect, reconnects included.
  if (rc == 0) mosquitto_subscribe(mosq, nullptr, static_cast<Subscriber*>(self)->filter_.c_str(), 1);
}

void Subscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
  auto& subscriber = *static_cast<Subscriber*>(self);
  {
    std::lock_guard lock(subscriber.mutex_);
    subscriber.subscribed_ = true;
  }
  subscriber.changed_.notify_all();
}

void Subscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto& subscriber = *static_cast<Subscriber*>(self);
  Received received{
      message->topic,
      std::string(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen)),
      message->retain, std::chrono::system_clock::now()};
  {
    std::lock_guard lock(subscriber.mutex_);
    subscriber.received_.push_back(std::move(received));
  }
  subscriber.changed_.notify_all();
}

std::vector<Received> WithTopicEnding(const std::vector<Received>& all, const std::string& suffix) {
  std::vector<Received> found;
  for (const Received& r : all)
    if (r.topic.ends_with(suffix)) found.push_back(r);
  return found;
}
