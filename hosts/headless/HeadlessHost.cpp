/*
 * Serves a run without a window. The first modal loop runs the whole script against the main
 * dialog and keeps its status. Every later dialog is answered at once, from an answer the script
 * arranged or with Cancel, and is then pumped until it ends. An arranged answer is used once and
 * then cleared. Each message box is counted, echoed to out and answered with OK, and that count is
 * what the script's await-box watches.
 */
#include "hosts/headless/HeadlessHost.h"

#include <ostream>
#include <utility>

#include "hosts/headless/HeadlessWindow.h"
#include "hosts/headless/ScriptRunner.h"
#include "platform/process/Utf8Text.h"
#include "platform/window/Dialog.h"
#include "platform/window/Runtime.h"
#include "res/ResourceIds.h"

HeadlessHost::HeadlessHost(std::vector<Command> script, std::ostream& out, std::ostream& err, RepeatPlan repeat)
    : script_(std::move(script)), out_(out), err_(err), repeat_(repeat) {}

std::unique_ptr<HostWindow> HeadlessHost::CreateHostWindow(CWnd&, const DialogTemplate& tmpl,
                                                           const std::vector<HWND>&) {
  return std::make_unique<HeadlessWindow>(tmpl);
}

void HeadlessHost::RunModalLoop(CDialog& dialog) {
  if (!scriptStarted_) {
    // The first dialog to run is the main window: the script is what its operator does.
    scriptStarted_ = true;
    exitStatus_ = ScriptRunner(*this, dialog, out_, err_, repeat_).Run(script_);
    return;
  }
  AnswerDialog(dialog);
  // Pumping until the dialog ends lets the posted OK or Cancel be handled before control returns
  // to the code that opened the dialog.
  Runtime::Current().PumpUntil([&] { return dialog.IsEnded(); });
}

void HeadlessHost::AnswerDialog(CDialog& dialog) {
  if (dialog.TemplateId() == IDD_PORT_DIALOG && portAnswer_ && !portAnswer_->cancel) {
    dialog.SetDlgItemText(IDC_PORT_LIST, portAnswer_->text);
    dialog.SetDlgItemText(IDC_BAUD_LIST, portAnswer_->second);
    portAnswer_.reset();
    dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    return;
  }
  // A dialog with no answer arranged is cancelled.
  if (dialog.TemplateId() == IDD_PORT_DIALOG) portAnswer_.reset();
  dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
}

// A file dialog with no answer arranged is cancelled.
bool HeadlessHost::GetOpenFileName(const OPENFILENAME&, std::string& path) {
  const std::optional<Command> answer = std::exchange(fileAnswer_, std::nullopt);
  if (!answer || answer->cancel) return false;
  path = answer->text;
  return true;
}

// Every box the program shows has OK as its default button.
int HeadlessHost::MessageBox(HWND, const std::string& text, const std::string&, UINT) {
  ++boxes_;
  out_ << "box: " << EscapeBoxText(text) << std::endl;
  return IDOK;
}

void HeadlessHost::StatusLine(const std::string& line) { out_ << ValidUtf8(line) << std::endl; }

int HeadlessHost::ExitStatus() const {
  if (exitStatus_ != 0) return exitStatus_;
  out_.flush();
  // Flushing first makes a write error still held in the stream's buffer show up as kOutputLost.
  return out_.good() ? 0 : kOutputLost;
}

std::string EscapeBoxText(const std::string& text) {
  std::string escaped;
  for (char c : ValidUtf8(text)) {
    if (c == '\\')
      escaped += "\\\\";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  return escaped;
}
