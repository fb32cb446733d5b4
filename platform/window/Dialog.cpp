/*
 * Runs a dialog modally. DoModal builds the controls from the resource template, sends
 * WM_INITDIALOG, and lets the host's modal loop dispatch until EndDialog sets result_; it then
 * destroys the window and gives the focus back. Buttons reach OnOK and OnCancel through
 * WM_COMMAND; Escape and Enter become those commands in PreTranslateMessage, and WM_CLOSE becomes
 * Cancel in DefWindowProc. Only the first result given to EndDialog counts.
 */
#include "platform/window/Dialog.h"

#include <cassert>

#include "platform/window/Controls.h"
#include "platform/window/Runtime.h"
#include "platform/window/WinApp.h"

CDialog::CDialog(int templateId, CWnd* parent) : templateId_(templateId), parentWnd_(parent) {}

int CDialog::DoModal() {
  Runtime& runtime = Runtime::Current();
  const DialogTemplate* tmpl = runtime.Resources().FindDialog(templateId_);
  assert(tmpl && "every dialog has its template among the resources");
  // Cleared so that a second DoModal on the same object is not over at once.
  result_.reset();
  // The control that had the keyboard before the dialog gets it back once the dialog has gone,
  // as it does after the file dialog, however the dialog ended.
  const HWND focusBefore = runtime.GetHost().GetFocus();
  CreateFromTemplate(*tmpl);
  // When OnInitDialog returns FALSE, the focus stays where it set it.
  if (SendMessage(WM_INITDIALOG) != FALSE) FocusFirstTabStop();
  Invalidate(TRUE);  // the first showing paints the whole client area
  // A dialog ended during initialisation never enters the loop.
  if (!IsEnded()) runtime.GetHost().RunModalLoop(*this);
  DestroyWindow();
  if (CWnd* before = focusBefore != kNoWindow ? CWnd::FromHandle(focusBefore) : nullptr) before->SetFocus();
  // A loop that returns with no result counts as IDCANCEL.
  return result_.value_or(IDCANCEL);
}

BOOL CDialog::OnInitDialog() {
  FillListsFromTemplate();
  // The lists are filled first, so that DDX_CBString can select among the template's entries.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed validation keeps the dialog open, with the focus on the failing control.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  // Later calls are ignored once a result is set.
  if (!result_) result_ = result;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN) return FALSE;
  // Escape goes through WM_COMMAND, so an overridden OnCancel runs just as it would for a click on
  // Cancel.
  if (pMsg->wParam == VK_ESCAPE) {
    SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    return TRUE;
  }
  if (pMsg->wParam != VK_RETURN) return FALSE;
  const CWnd* focus = GetFocus();
  const ControlTemplate* focused = focus ? focus->GetControlTemplate() : nullptr;
  // Has needs both bits: a multi-line box without WantReturn still lets Enter click the default
  // button.
  if (focused && focused->Has(ControlStyle::Multiline | ControlStyle::WantReturn)) return FALSE;
  // The first enabled default button in child order is clicked; Enter is taken even when there is
  // none.
  for (CWnd* child : Children()) {
    const ControlTemplate* tmpl = child->GetControlTemplate();
    if (tmpl && tmpl->Has(ControlStyle::DefaultButton) && child->IsWindowEnabled()) {
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(tmpl->id), BN_CLICKED));
      break;
    }
  }
  return TRUE;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) {
        OnOK();
        return 0;
      }
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return 0;
      }
      // Other commands go to the application only while this dialog is its main window; otherwise
      // they are dropped.
      if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->OnCmdMsg(LOWORD(wParam));
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // A dialog closes through its Cancel command, unless its Cancel button is disabled.
    const CWnd* cancel = GetDlgItem(IDCANCEL);
    // A dialog with no Cancel control closes as well.
    if (!cancel || cancel->IsWindowEnabled()) SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

void CDialog::FillListsFromTemplate() {
  for (CWnd* child : Children()) {
    const ControlTemplate* tmpl = child->GetControlTemplate();
    if (!tmpl || tmpl->kind != ControlKind::ComboBox) continue;
    auto* combo = static_cast<CComboBox*>(child);
    // AddString honours the Sorted style, so a sorted list ends up in order whatever the template
    // order.
    for (const std::string& item : tmpl->items) combo->AddString(item);
  }
}

void CDialog::FocusFirstTabStop() {
  for (CWnd* child : Children()) {
    const ControlTemplate* tmpl = child->GetControlTemplate();
    // The control needs a tab stop and must be visible and enabled; when none qualifies, the focus
    // is left unchanged.
    if (tmpl && tmpl->Has(ControlStyle::TabStop) && child->IsWindowVisible() && child->IsWindowEnabled()) {
      child->SetFocus();
      return;
    }
  }
}
