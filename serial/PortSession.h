// The serial port's life as one state: closed, opening, open, gone, or waiting for its device.
// Enter is the one place that state changes, and everything that follows from a change
// follows from it there: the worker started or retired, the descriptor released, the watch
// started or stopped, the "Com" and "Baudrate" boxes shown or emptied, the caption, and which
// settings "config.ini" keeps.
//
// Threads: the window thread only. The worker and the watch only post to the window.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include <sys/types.h>

#include "platform/process/Clock.h"
#include "platform/serial/DeviceWatch.h"
#include "platform/serial/SerialPort.h"
#include "serial/ReceiveWorker.h"
#include "vocabulary/ComName.h"

class CMainDlg;

enum class PortState {
  Closed,   // no port: never opened, closed by the button, or an open that failed
  Opening,  // the port in use let go, another about to be opened; the boxes show what they showed
  Open,     // a port and its worker
  Gone,     // its device went away and the port was closed, not to be reopened by itself
  Waiting,  // its device went away; the kernel's word that it may be back reopens it
};

// What a port is opened with.
struct PortSettings {
  ComName com;
  int baudRate;
};

// The timer of the window that retries an open while the device is there but not yet usable.
constexpr UINT_PTR kPortRetryTimer = 3;

// The wait before the next try of an open that found the device there but not usable (held by
// another program for a moment, as ModemManager holds a new modem port; no permission yet,
// before udev gives the node its group): 100 ms after the first failure, doubling to at most
// 2 s, so that a device busy for long costs a try every 2 s and nothing in between.
Clock::duration NextRetryDelay(Clock::duration previous);

class PortSession {
 public:
  explicit PortSession(CMainDlg& dialog) : dialog_(dialog) {}
  // Retires the worker, closes the port and stops the watch, with nothing shown: the window
  // has gone by then.
  ~PortSession() = default;
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  PortState State() const { return state_; }
  // The open port; nullptr in every other state.
  SerialPort* Port() const { return port_.get(); }
  const ReceiveWorker* Worker() const { return worker_.get(); }
  // What is open, or what went away and may come back.
  const std::optional<PortSettings>& Settings() const { return settings_; }
  // The settings of the last open that worked, kept in "config.ini" even while the device is
  // away; forgotten when the operator closes the port with the button.
  const std::optional<PortSettings>& Kept() const { return kept_; }
  // Why the port could not wait for its device (it is Gone instead of Waiting); empty otherwise.
  const std::string& WatchProblem() const { return watchProblem_; }
  // The wait before the next try while Waiting for a device that is there but busy; zero when
  // no try is due but the kernel's next word.
  Clock::duration RetryDelay() const { return retry_; }
  // "COM1, /dev/ttyUSB0": the port and the device it led to, for a box.
  std::string Which() const;

  // The one transition. Entering Open takes the port just opened and its settings; Opening and
  // Waiting take the settings from what is open or was lost.
  void Enter(PortState next, std::unique_ptr<SerialPort> opened = nullptr,
             std::optional<PortSettings> settings = std::nullopt);

  // Opens the device `settings` names now; the error (its kind told by SerialPort::IsAbsent
  // and IsInUse) when it cannot be had.
  ErrorOr<std::unique_ptr<SerialPort>> OpenDevice(const PortSettings& settings) const;

  // The worker numbered `number` reported its port gone; false when that worker was retired
  // since (its message came late) and nothing changes.
  bool IsCurrentWorker(unsigned number) const { return worker_ && worker_->Number() == number; }
  // While Waiting: the kernel says something changed where the device may appear, or the
  // retry timer ran out. Tries the open once.
  void DeviceMayBeBack();
  void RetryTimerRanOut();

  // How a device's watch is started; a test may give one that says the kernel has none.
  using WatchStarter = std::unique_ptr<DeviceWatch> (*)(std::vector<std::string>, std::function<void()>, std::string*);
  void SetWatchStarter(WatchStarter start) { startWatch_ = start; }

 private:
  void StartWorker();
  bool StartWatch();
  void TryReopen();
  bool MayBeTheLostDevice(const std::string& path) const;
  void ShowSettings(const std::optional<PortSettings>& settings);

  CMainDlg& dialog_;
  PortState state_ = PortState::Closed;
  std::optional<PortSettings> settings_;
  std::optional<PortSettings> kept_;
  std::string path_;             // the path the port was opened by
  std::string device_;           // where that path led
  bool pseudoTerminal_ = false;  // the device was a pseudo-terminal
  // The symbolic link the path was when the port opened (device and inode of the link itself
  // and when it was made), or nullopt when the path is no link.
  std::optional<std::tuple<dev_t, ino_t, long long>> link_;
  std::string caption_;  // the window's caption before it said that it waits
  std::string watchProblem_;
  Clock::duration retry_{0};
  WatchStarter startWatch_ = &DeviceWatch::Start;
  std::unique_ptr<SerialPort> port_;
  std::unique_ptr<ReceiveWorker> worker_;  // after the port: it ends before the port is closed
  // Set by the watch when it posts WM_PORT_DEVICE_CHANGED, cleared when that is handled: one
  // such message at a time, however many changes the kernel reports.
  std::atomic<bool> posted_{false};
  std::unique_ptr<DeviceWatch> watch_;  // declared last: it stops before `posted_` goes
};
