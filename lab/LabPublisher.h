// Moves the history's rows to the broker: a thread of its own reads what is ready from the
// outbox, in id order, hands it to the client while fewer than `window` messages wait for
// their acknowledgement, and keeps the last acknowledged row of each table in the history, at
// most every `saveEvery` and once more at the end. The rows are read again after a wake-up
// (this program's history writer has committed), after an acknowledgement made room, and
// whenever the history's data version shows another connection's commit (polled every `poll`:
// another program writing the same history; this program's own rows never wait for it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "lab/LabOutbox.h"

class LabPublisher {
 public:
  struct Settings {
    std::string bench;
    // Messages waiting for their acknowledgement. libmosquitto walks its whole list of them
    // for every message queued and acknowledged, so a larger window costs processor time per
    // message; 128 keeps a loopback or LAN broker busy (128 per round trip).
    std::size_t window = 128;
    std::chrono::milliseconds poll{200};
    std::chrono::milliseconds saveEvery{100};
    std::chrono::milliseconds retryOpen{200};
    // How often a sweep that keeps the rest back is looked at: is the program that runs it
    // still running?
    std::chrono::milliseconds checkRunning{1000};
  };
  // Hands one message to the broker's client: its mid, or nullopt when refused.
  using Send = std::function<std::optional<int>(const std::string& topic, const std::string& payload)>;
  // Opens the outbox; nullptr while the history cannot be read as one (the program makes the
  // history once its window runs, so the first tries may come before it exists).
  using Open = std::function<std::unique_ptr<LabOutbox>()>;

  LabPublisher(Open open, Send send, const Settings& settings);
  // Stops the thread and keeps what was acknowledged.
  ~LabPublisher();
  LabPublisher(const LabPublisher&) = delete;
  LabPublisher& operator=(const LabPublisher&) = delete;

  // Any thread: the history has new rows.
  void Wake();
  // Any thread (the client's network thread): the broker acknowledged message `mid`.
  void Acknowledged(int mid);
  // Waits until every row ready now has been acknowledged and kept, at most `limit`; true when
  // that happened, false at once while the history cannot be read.
  bool Drain(std::chrono::milliseconds limit);
  // What the broker acknowledged, as kept in the history or about to be.
  LabOutbox::Marks AcknowledgedMarks() const;

 private:
  struct InFlight {
    bool sweep;
    std::int64_t id;
    bool acknowledged = false;
  };

  void Run();
  void TakeAcknowledgements(std::vector<int>& mids);
  void SendReady();
  bool OpenOutbox();

  Open open_;
  std::unique_ptr<LabOutbox> outbox_;
  Send send_;
  Settings settings_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool opened_ = false;  // the outbox is open
  bool woken_ = true;
  std::vector<int> acknowledgements_;
  LabOutbox::Marks acknowledged_;  // what the broker has, all rows before included
  bool idle_ = false;              // nothing ready was left unsent, nothing waits for the broker
  std::uint64_t rounds_ = 0;       // rounds of the thread, for Drain

  // The publisher's thread only.
  std::deque<InFlight> inFlight_;
  std::unordered_map<int, std::size_t> byMid_;  // mid -> position counted from the first sent
  std::size_t firstSent_ = 0;                   // the count of messages ever sent before inFlight_.front()
  LabOutbox::Marks sent_;
  std::int64_t dataVersion_ = -1;
  bool moreReady_ = true;
  std::int64_t runningSweep_ = 0;  // the sweep without an outcome that keeps the rest back

  std::thread thread_;
};
