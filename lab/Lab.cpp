#include "lab/Lab.h"

#include "history/HistoryCommits.h"
#include "lab/LabPublisher.h"
#include "lab/MqttClient.h"
#include "platform/window/Runtime.h"
#include "platform/window/Wnd.h"

namespace {

// Posted to the lab's window.
constexpr UINT WM_LAB_STATE = WM_USER + 1100;    // the broker's state changed
constexpr UINT WM_LAB_REQUEST = WM_USER + 1101;  // wParam the port's number, lParam the sensor or -1

// A sent message still in the library's hands when the program ends goes again at the next
// start; this is how long the end waits for the broker to take what is ready.
constexpr std::chrono::milliseconds kDrainAtEnd{3000};

}  // namespace

// A window with no host side: only a handle the lab's threads post to.
class LabWindow final : public CWnd {
 public:
  explicit LabWindow(Lab& lab) : lab_(lab) { m_hWnd = Runtime::Current().Register(*this); }
  ~LabWindow() override {
    Runtime::Current().Unregister(m_hWnd);
    m_hWnd = kNoWindow;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LAB_STATE)
      lab_.OnStatePosted();
    else if (message == WM_LAB_REQUEST)
      lab_.OnRequestPosted(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
  }

 private:
  Lab& lab_;
};

Lab::Lab(const LabOptions& options, Hooks hooks) : options_(options), hooks_(std::move(hooks)) {}

std::unique_ptr<Lab> Lab::Start(const LabOptions& options, const std::string& historyPath, Hooks hooks,
                                std::string* error, const Tuning& tuning, HistoryCommits* commits) {
  std::unique_ptr<Lab> lab(new Lab(options, std::move(hooks)));
  lab->window_ = std::make_unique<LabWindow>(*lab);
  lab->queue_ = &Runtime::Current().Queue();
  lab->hwnd_ = lab->window_->m_hWnd;

  MqttClient::Settings settings;
  settings.broker = options.broker;
  settings.password = options.password;
  settings.caFile = options.caFile;
  settings.clientId = "velnor/" + options.bench;
  settings.statusTopic = StatusTopic(options.bench);
  if (options.commands) settings.subscriptions.push_back(RequestFilter(options.bench));
  settings.keepAliveSeconds = tuning.keepAliveSeconds;
  settings.firstRetry = tuning.firstRetry;
  settings.lastRetry = tuning.lastRetry;
  LabPublisher::Settings publishing;
  publishing.bench = options.bench;
  settings.inFlight = static_cast<unsigned>(publishing.window);

  Lab* self = lab.get();
  MqttClient::Events events;
  events.connected = [self] {
    self->SetState(true, "");
    // What was refused while the login was on its way goes now.
    std::lock_guard lock(self->publisherMutex_);
    if (self->acknowledgements_) self->acknowledgements_->Wake();
  };
  events.notConnected = [self](const std::string& reason) { self->SetState(false, reason); };
  events.acknowledged = [self](int mid) {
    std::lock_guard lock(self->publisherMutex_);
    if (self->acknowledgements_) self->acknowledgements_->Acknowledged(mid);
  };
  events.message = [self](const std::string& topic, const std::string& payload) { self->OnMessage(topic, payload); };
  lab->client_ = MqttClient::Start(settings, std::move(events), error);
  if (!lab->client_) return nullptr;
  MqttClient* client = lab->client_.get();
  LabPublisher::Open open = [historyPath, key = options.broker.Key(), bench = options.bench] {
    return LabOutbox::Open(historyPath, key, bench, nullptr);
  };
  lab->publisher_ = std::make_unique<LabPublisher>(
      std::move(open),
      [client](const std::string& topic, const std::string& payload) { return client->Publish(topic, payload); },
      publishing);
  {
    std::lock_guard lock(lab->publisherMutex_);
    lab->acknowledgements_ = lab->publisher_.get();
  }
  // The rows this program's writer commits are sent at once, not at the publisher's next look
  // at the file.
  if (commits)
    lab->commits_ = std::make_unique<HistoryCommitWatch>(
        *commits, [self] { self->HistoryCommitted(); },
        [self](std::int64_t exchanges) { self->UnsentDropped(exchanges); });
  return lab;
}

Lab::~Lab() {
  commits_.reset();  // waits for a wake-up in progress
  if (publisher_) {
    if (client_ && client_->Connected()) publisher_->Drain(kDrainAtEnd);
    {
      // An acknowledgement being handed over finishes before the publisher goes.
      std::lock_guard lock(publisherMutex_);
      acknowledgements_ = nullptr;
    }
    publisher_.reset();
  }
  // A bench that ends says so; the broker takes it before the end of the session, which
  // drops the will.
  if (client_ && client_->Connected()) client_->Publish(StatusTopic(options_.bench), kOffline, true);
  client_.reset();
  window_.reset();
}

void Lab::HistoryCommitted() {
  if (publisher_) publisher_->Wake();
}

// The writer's thread: said on the window thread, as the broker's state is.
void Lab::UnsentDropped(std::int64_t exchanges) {
  {
    std::lock_guard lock(mutex_);
    state_.droppedUnsent += exchanges;
  }
  Post(WM_LAB_STATE, 0, 0);
}

LabState Lab::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void Lab::Post(unsigned message, long wParam, long lParam) {
  queue_->Post(MSG{hwnd_, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)});
}

void Lab::SetState(bool connected, const std::string& reason) {
  {
    std::lock_guard lock(mutex_);
    if (known_ && state_.connected == connected && state_.reason == reason) return;
    known_ = true;
    state_.connected = connected;
    state_.reason = reason;
  }
  Post(WM_LAB_STATE, 0, 0);
}

void Lab::OnMessage(const std::string& topic, const std::string& payload) {
  if (const std::optional<LabRequest> request = ParseRequest(options_.bench, topic, payload)) {
    Post(WM_LAB_REQUEST, request->port, request->sensor);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    ++state_.ignoredRequests;
  }
  Post(WM_LAB_STATE, 0, 0);
}

void Lab::OnStatePosted() {
  if (hooks_.stateChanged) hooks_.stateChanged(State());
}

void Lab::OnRequestPosted(int port, int sensor) {
  if (hooks_.request && hooks_.request(LabRequest{port, sensor})) return;
  {
    std::lock_guard lock(mutex_);
    ++state_.ignoredRequests;
  }
  OnStatePosted();
}
