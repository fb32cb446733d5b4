// The headless host: no window; the main dialog is driven by a script and every message box
// is answered with OK at once and reported as a `box:` line on standard output.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <vector>

#include "hosts/headless/Script.h"
#include "platform/window/Host.h"
#include "schedule/SweepSchedule.h"

class HeadlessHost final : public Host {
 public:
  // `repeat`: the sweeps on a schedule that start after the script's last command.
  HeadlessHost(std::vector<Command> script, std::ostream& out, std::ostream& err, RepeatPlan repeat = {});

  // The status of a run whose every command was carried out, but whose standard output could
  // not be written (its reader has gone, its device is full).
  static constexpr int kOutputLost = 4;

  // 0 after close, cancel or the end of the script; 3 when an await-box saw no box, which ends
  // the script early and so wins over 4, kOutputLost. Every line goes out as it is written, so
  // a failed output is seen.
  int ExitStatus() const;
  std::size_t BoxesShown() const { return boxes_; }
  // What the next "Set Baudrate" dialog gets: PORT and BAUD with OK, or Cancel.
  void ArrangePortDialog(const Command& answer) { portAnswer_ = answer; }
  // What the next file-open dialog returns: PATH with OK, or Cancel.
  void ArrangeFileDialog(const Command& answer) { fileAnswer_ = answer; }

  std::unique_ptr<HostWindow> CreateHostWindow(CWnd& window, const DialogTemplate& tmpl,
                                               const std::vector<HWND>& controlHandles) override;
  void RunModalLoop(CDialog& dialog) override;
  int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
  HWND GetFocus() const override { return focus_; }
  void SetFocus(HWND control) override { focus_ = control; }
  bool GetOpenFileName(const OPENFILENAME& request, std::string& path) override;
  void StatusLine(const std::string& line) override;

 private:
  void AnswerDialog(CDialog& dialog);

  std::vector<Command> script_;
  std::ostream& out_;
  std::ostream& err_;
  RepeatPlan repeat_;
  bool scriptStarted_ = false;
  std::size_t boxes_ = 0;
  HWND focus_ = kNoWindow;
  int exitStatus_ = 0;
  std::optional<Command> portAnswer_;
  std::optional<Command> fileAnswer_;
};

// A message box's text as a `box:` line writes it: bytes that are not UTF-8 as U+FFFD, and
// backslash, CR and LF escaped.
std::string EscapeBoxText(const std::string& text);
