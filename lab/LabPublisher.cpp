/*
 * Runs the publisher's own thread: it opens the outbox, trying again every `retryOpen` until it
 * can, then loops in rounds that wake on a stop, a wake-up, an acknowledgement or the `poll`
 * timeout. Each round marks acknowledged messages, moves the marks over the acknowledged front of
 * `inFlight_`, checks the data version and a possibly abandoned sweep, sends what is ready, and
 * saves the marks at most every `saveEvery`. The mutex guards only what other threads read or
 * write; `inFlight_`, `byMid_`, `firstSent_` and `sent_` belong to the thread. The destructor
 * joins the thread, which saves the marks once more.
 */
#include "lab/LabPublisher.h"

#include <utility>

LabPublisher::LabPublisher(Open open, Send send, const Settings& settings)
    : open_(std::move(open)), send_(std::move(send)), settings_(settings) {
  thread_ = std::thread([this] { Run(); });
}

bool LabPublisher::OpenOutbox() {
  outbox_ = open_();
  if (!outbox_) return false;
  // Sending resumes after the acknowledged marks, so rows handed over but never acknowledged
  // before are sent again.
  sent_ = outbox_->Acknowledged();
  std::lock_guard lock(mutex_);
  acknowledged_ = sent_;
  opened_ = true;
  return true;
}

LabPublisher::~LabPublisher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void LabPublisher::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

void LabPublisher::Acknowledged(int mid) {
  {
    std::lock_guard lock(mutex_);
    acknowledgements_.push_back(mid);
  }
  changed_.notify_all();
}

bool LabPublisher::Drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  if (!opened_) return false;
  woken_ = true;
  changed_.notify_all();
  // Two whole rounds after this call: the first may have begun before it.
  const std::uint64_t start = rounds_;
  // `idle_` holds only with nothing in flight, nothing more ready and the marks saved. Example:
  // `rounds_` is 5 here; round 6 may have begun before `woken_` was set, so round 7 is the first
  // sure to have read the history.
  return changed_.wait_for(lock, limit, [&] { return rounds_ >= start + 2 && idle_; });
}

LabOutbox::Marks LabPublisher::AcknowledgedMarks() const {
  std::lock_guard lock(mutex_);
  return acknowledged_;
}

void LabPublisher::Run() {
  using Steady = std::chrono::steady_clock;
  // Until the history can be read there is nothing to send.
  for (;;) {
    if (OpenOutbox()) break;
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, settings_.retryOpen, [&] { return stopping_; })) return;
  }
  LabOutbox::Marks marks = outbox_->Acknowledged();
  Steady::time_point lastSave = Steady::now();
  Steady::time_point lastRunningCheck = lastSave;
  std::vector<int> mids;
  for (;;) {
    bool woken = false;
    {
      std::unique_lock lock(mutex_);
      changed_.wait_for(lock, settings_.poll, [&] { return stopping_ || woken_ || !acknowledgements_.empty(); });
      if (stopping_) break;
      woken = std::exchange(woken_, false);
      // Takes the whole list at once and leaves the emptied vector behind for the next
      // acknowledgements.
      mids.swap(acknowledgements_);
    }
    TakeAcknowledgements(mids);
    mids.clear();
    // The acknowledged rows: every row up to the first message still waiting for the broker.
    while (!inFlight_.empty() && inFlight_.front().acknowledged) {
      const InFlight& done = inFlight_.front();
      (done.sweep ? marks.sweep : marks.exchange) = done.id;
      inFlight_.pop_front();
      // Keeps the positions in `byMid_` valid after the pop.
      ++firstSent_;
    }
    if (const std::int64_t version = outbox_->DataVersion(); version != dataVersion_) {
      dataVersion_ = version;
      woken = true;
    }
    // A sweep whose program was killed would keep every later sweep back for ever.
    if (runningSweep_ != 0 && Steady::now() - lastRunningCheck >= settings_.checkRunning) {
      lastRunningCheck = Steady::now();
      if (outbox_->EndIfAbandoned(runningSweep_)) woken = true;
    }
    if (woken || moreReady_) SendReady();
    const Steady::time_point now = Steady::now();
    // Written only when the marks changed and `saveEvery` has passed since the last write.
    if (!(marks == outbox_->Acknowledged()) && now - lastSave >= settings_.saveEvery) {
      outbox_->Acknowledge(marks);
      lastSave = now;
    }
    {
      std::lock_guard lock(mutex_);
      acknowledged_ = marks;
      idle_ = inFlight_.empty() && !moreReady_ && marks == outbox_->Acknowledged();
      ++rounds_;
    }
    changed_.notify_all();
  }
  // The last marks are kept on every stop, whatever the time since the last save.
  outbox_->Acknowledge(marks);
}

void LabPublisher::TakeAcknowledgements(std::vector<int>& mids) {
  for (int mid : mids) {
    const auto found = byMid_.find(mid);
    if (found == byMid_.end()) continue;  // not a row's message (the status)
    // The stored position counts from the first message ever sent; subtracting `firstSent_` gives
    // the index in the deque.
    inFlight_[found->second - firstSent_].acknowledged = true;
    byMid_.erase(found);
  }
}

void LabPublisher::SendReady() {
  // Example: a window of 128 with 100 in flight leaves a room of 28; with a backlog, 28 is below
  // 64, so nothing is read until at least 64 are free.
  const std::size_t room = settings_.window > inFlight_.size() ? settings_.window - inFlight_.size() : 0;
  // With a backlog, the window is refilled by halves: one read of the history for many rows.
  if (room == 0 || (moreReady_ && room < settings_.window / 2)) {
    moreReady_ = true;
    return;
  }
  // Reads after `sent_`, the last rows handed over, not after the acknowledged marks.
  LabOutbox::Batch batch = outbox_->Ready(sent_, room);
  runningSweep_ = batch.runningSweep;
  // A batch as large as the room may have left rows behind.
  moreReady_ = batch.exchanges.size() + batch.sweeps.size() == room;
  auto hand = [&](bool sweep, std::int64_t id, const std::string& topic, const std::string& payload) {
    const std::optional<int> mid = send_(topic, payload);
    if (!mid) return false;
    // The position this message takes at the back of `inFlight_`, counted from the first ever
    // sent.
    byMid_[*mid] = firstSent_ + inFlight_.size();
    inFlight_.push_back(InFlight{sweep, id});
    (sweep ? sent_.sweep : sent_.exchange) = id;
    return true;
  };
  for (const ExchangeRow& row : batch.exchanges) {
    if (!hand(false, row.id, ExchangeTopic(settings_.bench, row.port), ExchangePayload(row))) {
      // `sent_` stays before the refused row, so the next read starts with it.
      moreReady_ = true;  // refused for now: the rest goes in order, later
      return;
    }
  }
  // Sweeps go after the batch's exchanges, so a sweep's message follows those of its exchanges.
  for (const LabSweep& row : batch.sweeps) {
    if (!hand(true, row.id, SweepTopic(settings_.bench, row.port), SweepPayload(row))) {
      moreReady_ = true;
      return;
    }
  }
}
