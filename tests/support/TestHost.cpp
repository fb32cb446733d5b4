/*
 * The host's modal loop tells the main dialog, run by the test's body, from nested dialogs, which
 * are recorded and answered; message boxes and file dialogs are recorded and answered from the
 * test's callbacks or queue.
 */
#include "support/TestHost.h"

#include "platform/window/FileDialog.h"
#include "platform/window/Runtime.h"

std::vector<std::string> TestHost::BoxTexts() const {
  std::vector<std::string> texts;
  for (const Box& box : boxes) texts.push_back(box.text);
  return texts;
}

// The first modal run is the main dialog; mainRunning_ makes any dialog run during body a nested
// one, and it is cleared afterwards.
void TestHost::RunModalLoop(CDialog& dialog) {
  if (!mainRunning_) {
    mainRunning_ = true;
    if (body) body(dialog);
    mainRunning_ = false;
    // Ends the dialog if body did not, so the modal call returns.
    if (!dialog.IsEnded()) dialog.EndDialog(IDCANCEL);
    return;
  }
  nestedDialogs.push_back(dialog.TemplateId());
  if (onDialog)
    onDialog(dialog);
  else
    dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
  // The posted cancel, or whatever onDialog arranged, is handled here, by pumping until the dialog
  // has ended.
  Runtime::Current().PumpUntil([&] { return dialog.IsEnded(); });
}

int TestHost::MessageBox(HWND, const std::string& text, const std::string& caption, UINT type) {
  boxes.push_back({text, caption, type});
  // With no onBox every box is answered IDOK.
  return onBox ? onBox(boxes.back()) : IDOK;
}

// Title and filter are recorded before answering, so a cancelled dialog is recorded too; answers
// are used front first, and `path` is left alone on Cancel.
bool TestHost::GetOpenFileName(const OPENFILENAME& request, std::string& path) {
  fileDialogTitles.push_back(request.lpstrTitle);
  fileDialogFilters.push_back(request.lpstrFilter);
  if (fileAnswers.empty()) return false;
  const std::optional<std::string> answer = fileAnswers.front();
  fileAnswers.erase(fileAnswers.begin());
  if (!answer) return false;
  path = *answer;
  return true;
}
