/*
 * Turns a person's actions into messages posted to the dialog or its focused control, so the
 * program sees them in queue order; checks, text and selection change at once, before the
 * notification arrives.
 */
#include "platform/window/Input.h"

#include "platform/window/Controls.h"
#include "platform/window/Message.h"

namespace {

CWnd* Usable(CWnd& dialog, int id) {
  CWnd* control = dialog.GetDlgItem(id);
  // A control that is missing, hidden or disabled gives null, and each caller then drops the
  // action.
  if (!control || !control->IsWindowVisible() || !control->IsWindowEnabled()) return nullptr;
  return control;
}

void Notify(CWnd& dialog, const CWnd& control, UINT code) {
  // The control id goes in the low word and the code in the high word, as DispatchThroughMap reads
  // them.
  dialog.PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(control.GetDlgCtrlID()), code),
                     static_cast<LPARAM>(control.m_hWnd));
}

}  // namespace

void ClickButton(CWnd& dialog, int id) {
  CWnd* control = Usable(dialog, id);
  if (!control) return;
  const auto group = RadioGroupOf(dialog, id);
  // The clicked button is checked and every other member its group lists is cleared.
  for (CButton* button : group) button->SetCheck(button == control ? BST_CHECKED : BST_UNCHECKED);
  control->SetFocus();
  Notify(dialog, *control, BN_CLICKED);
}

void PressAndReleaseKey(CWnd& dialog, UINT virtualKey) {
  CWnd* focus = CWnd::GetFocus();
  // Keys go to the focused control only when it is a direct child of this dialog.
  CWnd& target = focus && focus->GetParent() == &dialog ? *focus : dialog;
  target.PostMessage(WM_KEYDOWN, virtualKey, 0);
  target.PostMessage(WM_KEYUP, virtualKey, 0);
}

void TypeIntoControl(CWnd& dialog, int id, const std::string& text) {
  CWnd* control = Usable(dialog, id);
  if (!control) return;
  control->SetFocus();
  control->SetWindowText(text);
  NotifyTextTyped(dialog, id);
}

void NotifyTextTyped(CWnd& dialog, int id) {
  const CWnd* control = dialog.GetDlgItem(id);
  if (!control) return;
  const bool combo = control->GetControlTemplate()->kind == ControlKind::ComboBox;
  Notify(dialog, *control, combo ? CBN_EDITCHANGE : EN_CHANGE);
}

void ChooseListEntry(CWnd& dialog, int id, int index) {
  auto* combo = static_cast<CComboBox*>(Usable(dialog, id));
  if (!combo || combo->GetControlTemplate()->kind != ControlKind::ComboBox) return;
  combo->SetFocus();
  if (combo->SetCurSel(index) != CB_ERR) Notify(dialog, *combo, CBN_SELCHANGE);
}

// Mouse messages go to the dialog: over the plot, no control lies above its client area.
void MovePointer(CWnd& dialog, int x, int y) { dialog.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

void ClickPointer(CWnd& dialog, int x, int y, bool shift) {
  MovePointer(dialog, x, y);
  // The move is posted first, so the queue delivers it before the press.
  dialog.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON | (shift ? MK_SHIFT : 0), MAKELPARAM(x, y));
}

void PointerLeaves(CWnd& dialog) { dialog.PostMessage(WM_MOUSELEAVE); }
