/*
 * Runs a parsed script against the main dialog, settling after each command: the messages it
 * caused are handled at the current clock time without time passing. Only wait and await-box let
 * time pass. A failed await-box ends the dialog with Cancel and makes Run return 3. Otherwise any
 * scheduled repeat sweeps run after the last command. The dialog is then cancelled as the Cancel
 * command would do, unless it has already ended.
 */
#include "hosts/headless/ScriptRunner.h"

#include <algorithm>
#include <ostream>

#include "hosts/headless/ControlDump.h"
#include "hosts/headless/HeadlessHost.h"
#include "platform/drawing/PngFile.h"
#include "platform/window/Dialog.h"
#include "platform/window/Input.h"
#include "platform/window/Runtime.h"
#include "schedule/SweepSchedule.h"

ScriptRunner::ScriptRunner(HeadlessHost& host, CDialog& dialog, std::ostream& out, std::ostream& err, RepeatPlan repeat)
    : host_(host), dialog_(dialog), out_(out), err_(err), repeat_(repeat) {}

int ScriptRunner::Run(const std::vector<Command>& commands) {
  Settle();
  for (const Command& command : commands) {
    // A close or cancel earlier in the script ends the dialog, and the commands left are skipped.
    if (dialog_.IsEnded()) break;
    const std::size_t start = host_.BoxesShown();
    if (!Execute(command)) {
      dialog_.EndDialog(IDCANCEL);
      return 3;
    }
    Settle();
    // precedingStart_ is the box count from before the command just done, so a box that command
    // showed still satisfies an await-box on the next line.
    precedingStart_ = start;
  }
  // Sweeps on a schedule start after the last command, and run until the last of them or a
  // signal ends the program.
  const RepeatPlan& plan = repeat_;
  if (!dialog_.IsEnded() && plan.every.count() > 0) {
    // The period in ticks of plan.every goes in WPARAM, and the sweep count with
    // kRepeatEndsProgram or-ed in goes in LPARAM.
    dialog_.SendMessage(WM_REPEAT_SWEEPS, static_cast<WPARAM>(plan.every.count()),
                        static_cast<LPARAM>(plan.sweeps) | kRepeatEndsProgram);
    Runtime::Current().PumpUntil([&] { return dialog_.IsEnded(); });
  }
  // The end of the script ends the program like the Cancel command.
  if (!dialog_.IsEnded()) {
    dialog_.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    Runtime::Current().PumpUntil([&] { return dialog_.IsEnded(); });
  }
  return 0;
}

// Handles whatever the last command set going, without letting time pass.
void ScriptRunner::Settle() {
  Runtime& runtime = Runtime::Current();
  runtime.PumpUntil([&] { return dialog_.IsEnded(); }, runtime.GetClock().Now());
}

bool ScriptRunner::AwaitBox(const Command& command) {
  Runtime& runtime = Runtime::Current();
  // The larger of precedingStart_ and consumed_ lets each box satisfy one await-box only: 2 boxes
  // before a click that shows a third give floor 2, the wait succeeds at 3 and consumed_ becomes
  // 3, so a following await-box needs a fourth.
  const std::size_t floor = std::max(precedingStart_, consumed_);
  const auto deadline = runtime.GetClock().Now() + Clock::duration(command.number);
  runtime.PumpUntil([&] { return dialog_.IsEnded() || host_.BoxesShown() > floor; }, deadline);
  if (host_.BoxesShown() > floor) {
    consumed_ = floor + 1;
    return true;
  }
  // A dialog that ended during the wait counts as success, so the script ends with 0 rather than
  // 3.
  if (dialog_.IsEnded()) return true;
  err_ << "error: line " << command.line << ": no message box within " << command.number << " ms" << std::endl;
  return false;
}

bool ScriptRunner::Execute(const Command& command) {
  Runtime& runtime = Runtime::Current();
  switch (command.verb) {
    case Verb::Click:
      ClickButton(dialog_, command.id);
      return true;
    case Verb::Key:
      PressAndReleaseKey(dialog_, static_cast<UINT>(command.number));
      return true;
    case Verb::Focus:
      if (CWnd* control = command.id ? dialog_.GetDlgItem(command.id) : nullptr)
        control->SetFocus();
      else
        runtime.GetHost().SetFocus(kNoWindow);
      return true;
    case Verb::Type:
      TypeIntoControl(dialog_, command.id, command.text);
      return true;
    case Verb::Choose:
      ChooseListEntry(dialog_, command.id, static_cast<int>(command.number));
      return true;
    case Verb::Wait: {
      const auto deadline = runtime.GetClock().Now() + Clock::duration(command.number);
      runtime.PumpUntil([&] { return dialog_.IsEnded(); }, deadline);
      return true;
    }
    case Verb::AwaitBox:
      return AwaitBox(command);
    case Verb::PortDialog:
      host_.ArrangePortDialog(command);
      return true;
    case Verb::OpenFile:
      host_.ArrangeFileDialog(command);
      return true;
    case Verb::Shot: {
      std::string reason;
      if (!WritePng(*dialog_.GetSurface(), command.text, &reason))
        err_ << "error: line " << command.line << ": cannot write " << command.text << ": " << reason << std::endl;
      return true;
    }
    case Verb::Pointer:
      MovePointer(dialog_, command.at.x, command.at.y);
      return true;
    case Verb::PointerClick:
      ClickPointer(dialog_, command.at.x, command.at.y, command.shift);
      return true;
    case Verb::Dump:
      out_ << "dump: " << DumpControls(dialog_) << std::endl;
      return true;
    case Verb::Close:
      dialog_.PostMessage(WM_CLOSE);
      return true;
    case Verb::Cancel:
      dialog_.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
      return true;
  }
  return true;
}
