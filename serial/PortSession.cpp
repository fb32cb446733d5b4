// The port's one state and its one transition.
#include "serial/PortSession.h"

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

#include "app/MainDlg.h"
#include "platform/serial/SerialPortNames.h"
#include "platform/window/Runtime.h"

using namespace std::chrono_literals;

namespace {

constexpr Clock::duration kFirstRetry = 100ms;
constexpr Clock::duration kLongestRetry = 2000ms;

// What tells one symbolic link from the next made under the same name: its own inode and the
// moment its inode last changed. nullopt when `path` is no link.
std::optional<std::tuple<dev_t, ino_t, long long>> LinkIdentity(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
  return std::tuple<dev_t, ino_t, long long>{status.st_dev, status.st_ino,
                                             status.st_ctim.tv_sec * 1'000'000'000LL + status.st_ctim.tv_nsec};
}

}  // namespace

Clock::duration NextRetryDelay(Clock::duration previous) {
  if (previous <= Clock::duration::zero()) return kFirstRetry;
  return std::min(previous * 2, kLongestRetry);
}

std::string PortSession::Which() const { return settings_ ? settings_->com.Text() + ", " + path_ : path_; }

ErrorOr<std::unique_ptr<SerialPort>> PortSession::OpenDevice(const PortSettings& settings) const {
  const auto path = dialog_.m_settings.names->PathOf(settings.com.Number());
  if (!path) return Error{ENODEV, settings.com.Text() + ": no such device: is the adapter plugged in?"};
  return SerialPort::Open(*path, settings.baudRate);
}

void PortSession::Enter(PortState next, std::unique_ptr<SerialPort> opened, std::optional<PortSettings> settings) {
  const PortState was = state_;
  if (next == PortState::Waiting && was != PortState::Waiting && !StartWatch()) next = PortState::Gone;

  // Leaving.
  if (was == PortState::Open && next != PortState::Open) {
    // The worker ends before its descriptor is closed; the kernel may give an adapter its old
    // name back only once no one holds the old one.
    worker_.reset();
    port_.reset();
  }
  if (was == PortState::Waiting && next != PortState::Waiting) {
    watch_.reset();
    posted_ = false;
    if (retry_ > Clock::duration::zero()) dialog_.KillTimer(kPortRetryTimer);
    retry_ = Clock::duration::zero();
    dialog_.SetWindowText(caption_);
  }
  if (was == PortState::Open && next == PortState::Closed) kept_.reset();  // the operator closed it
  if (next != PortState::Gone) watchProblem_.clear();

  // Entering.
  state_ = next;
  switch (next) {
    case PortState::Closed:
      settings_.reset();
      ShowSettings(std::nullopt);
      break;
    case PortState::Opening:
      if (settings) settings_ = settings;
      break;
    case PortState::Open:
      port_ = std::move(opened);
      settings_ = settings;
      kept_ = settings;
      path_ = port_->Path();
      device_ = port_->Device();
      pseudoTerminal_ = port_->IsPseudoTerminal();
      link_ = LinkIdentity(path_);
      StartWorker();
      ShowSettings(settings_);
      break;
    case PortState::Gone:
      ShowSettings(std::nullopt);
      break;
    case PortState::Waiting:
      if (was != PortState::Waiting) {
        caption_ = dialog_.GetWindowText();
        dialog_.SetWindowText(caption_ + " - waiting for " + settings_->com.Text() + " (" + path_ + ")");
      }
      // The settings it will be reopened with, which closing the window also keeps.
      ShowSettings(settings_);
      break;
  }
}

void PortSession::ShowSettings(const std::optional<PortSettings>& settings) {
  if (settings) {
    dialog_.SetDlgItemInt(IDC_COM, static_cast<UINT>(settings->com.Number()));
    dialog_.SetDlgItemInt(IDC_BAUDRATE, static_cast<UINT>(settings->baudRate));
  } else {
    dialog_.SetDlgItemText(IDC_COM, "");
    dialog_.SetDlgItemText(IDC_BAUDRATE, "");
  }
}

void PortSession::StartWorker() {
  worker_ = std::make_unique<ReceiveWorker>(
      Runtime::Current().Queue(), dialog_.m_hWnd,
      FrameFlags{dialog_.m_bAwaitingFrame, dialog_.m_bFrameArrived, dialog_.m_requestSentAt}, *port_);
}

// Waits for the lost port's device without a loop: the kernel tells the watch of every change
// where it may appear, and each change is one try to reopen it. False when the kernel gives no
// watch (too many in use): the port then stays closed, as without reconnecting.
bool PortSession::StartWatch() {
  MessageQueue& queue = Runtime::Current().Queue();
  const HWND window = dialog_.m_hWnd;
  std::atomic<bool>& posted = posted_;
  posted = false;
  watchProblem_.clear();
  watch_ = startWatch_(
      dialog_.m_settings.names->WatchedFolders(settings_->com.Number(), device_),
      [&queue, &posted, window] {
        if (!posted.exchange(true)) queue.Post(MSG{window, WM_PORT_DEVICE_CHANGED, 0, 0});
      },
      &watchProblem_);
  if (!watch_ && watchProblem_.empty()) watchProblem_ = "the kernel gives no watch";
  return watch_ != nullptr;
}

void PortSession::DeviceMayBeBack() {
  if (state_ != PortState::Waiting) return;
  posted_ = false;  // a change from now on asks again
  TryReopen();
}

void PortSession::RetryTimerRanOut() {
  dialog_.KillTimer(kPortRetryTimer);
  if (state_ != PortState::Waiting || retry_ <= Clock::duration::zero()) return;
  TryReopen();
}

// A pseudo-terminal that went away never comes back: the number it had is given to the next
// terminal any program makes, which this program must not take (and lock) for the lost one.
// Its name leads to a new device only when the bench points it there: another path, or a link
// made anew under the same name.
bool PortSession::MayBeTheLostDevice(const std::string& path) const {
  if (!pseudoTerminal_ || path != path_) return true;
  const auto link = LinkIdentity(path);
  return link && link != link_;
}

void PortSession::TryReopen() {
  const auto path = dialog_.m_settings.names->PathOf(settings_->com.Number());
  // A lost pseudo-terminal's number, given to another terminal, is as good as no device.
  auto opened = path && !MayBeTheLostDevice(*path) ? Error::FromErrno(ENODEV) : OpenDevice(*settings_);
  if (opened) {
    Enter(PortState::Open, std::move(*opened), settings_);
    return;
  }
  if (SerialPort::IsAbsent(opened.error())) {
    // Not there (yet): the kernel's next word is the next try.
    if (retry_ > Clock::duration::zero()) dialog_.KillTimer(kPortRetryTimer);
    retry_ = Clock::duration::zero();
    return;
  }
  // There but not usable yet: no kernel event may come when the other program lets go, so
  // try again after a while, longer each time, up to a bound.
  retry_ = NextRetryDelay(retry_);
  dialog_.SetTimer(kPortRetryTimer, static_cast<UINT>(retry_.count()));
}
