// The bench in a lab: every exchange and sweep of the history goes to an MQTT broker, and with
// --mqtt-commands the broker may request sensors and sweeps. One lab runs while the main
// window runs; it lives on the window thread, beside the program's window.
//
// Threads: the client's network thread and the publisher's thread never touch a window; what
// the window thread must hear (the broker's state, a request) is posted to its queue and
// handled there by a hidden window of the lab's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lab/LabMessages.h"
#include "lab/LabOptions.h"
#include "platform/process/Types.h"

class HistoryCommits;
class HistoryCommitWatch;
class LabPublisher;
class MessageQueue;
class LabWindow;
class MqttClient;

struct LabState {
  bool connected = false;
  std::string reason;                 // why not, when not
  unsigned long ignoredRequests = 0;  // requests from the broker that were no request
  std::int64_t droppedUnsent = 0;     // exchanges the history's limit deleted before the broker had them
};

class Lab {
 public:
  struct Hooks {
    // Window thread: the broker's state changed (connected or not, or why not), or a request
    // was ignored.
    std::function<void(const LabState&)> stateChanged;
    // Window thread: carry out a request from the broker; false when it is none this bench
    // can carry out (it is then counted as ignored).
    std::function<bool(const LabRequest&)> request;
  };
  struct Tuning {
    int keepAliveSeconds = 30;
    std::chrono::milliseconds firstRetry{500};
    std::chrono::milliseconds lastRetry{30'000};
  };

  // Starts publishing the history at `historyPath`, from when it exists as a history. Must be
  // called on the window thread, with a Runtime current. nullptr, with `error`, when the
  // settings cannot be used. `commits`, when given, tells of the commits of this program's own
  // writer, whose rows are then sent at once.
  static std::unique_ptr<Lab> Start(const LabOptions& options, const std::string& historyPath, Hooks hooks,
                                    std::string* error, const Tuning& tuning, HistoryCommits* commits = nullptr);
  // The end: what is ready is sent (a few seconds at most, while connected), the bench says
  // `offline`, and what the broker acknowledged is kept.
  ~Lab();
  Lab(const Lab&) = delete;
  Lab& operator=(const Lab&) = delete;

  // Any thread: the history's writer has committed (the writer of this program calls it
  // through its commit watch).
  void HistoryCommitted();
  // Any thread: the history's limit deleted exchanges the broker had not acknowledged.
  void UnsentDropped(std::int64_t exchanges);
  LabState State() const;

  // Window thread, from the lab's window.
  void OnStatePosted();
  void OnRequestPosted(int port, int sensor);

 private:
  Lab(const LabOptions& options, Hooks hooks);
  void Post(unsigned message, long wParam, long lParam);
  void SetState(bool connected, const std::string& reason);
  void OnMessage(const std::string& topic, const std::string& payload);

  LabOptions options_;
  Hooks hooks_;
  std::unique_ptr<LabWindow> window_;
  MessageQueue* queue_ = nullptr;  // the window thread's
  HWND hwnd_ = kNoWindow;          // the lab's window there
  std::unique_ptr<MqttClient> client_;
  std::unique_ptr<LabPublisher> publisher_;
  // Wakes the publisher after each commit of the history's writer in this program.
  std::unique_ptr<HistoryCommitWatch> commits_;
  // Where the network thread hands the broker's acknowledgements; null once the publisher is
  // ending. Guarded by publisherMutex_, held for the whole hand-over.
  std::mutex publisherMutex_;
  LabPublisher* acknowledgements_ = nullptr;

  mutable std::mutex mutex_;
  LabState state_;
  bool known_ = false;  // a state was reached since the start
};
