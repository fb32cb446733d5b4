/*
 * Moves values between a dialog's members and the controls found by id under m_pDlgWnd, in the
 * direction that m_bSaveAndValidate gives. Once Fail has set m_bFailed, each later exchange
 * returns at once, so the failing control keeps the focus and the later members keep their values.
 * Numbers are written with Format and read through ParseWholeNumber.
 */
#include "platform/window/DataExchange.h"

#include <climits>

#include "platform/process/Format.h"
#include "platform/window/Controls.h"
#include "platform/window/WinApp.h"
#include "platform/window/Wnd.h"

namespace {

CWnd* Item(CDataExchange* pDX, int id) { return pDX->m_pDlgWnd->GetDlgItem(id); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void CDataExchange::Fail(int id) {
  m_bFailed = true;
  if (CWnd* item = Item(this, id)) item->SetFocus();
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // Subclasses only once: a control that already has a window keeps it.
  if (control.m_hWnd == kNoWindow) control.SubclassDlgItem(id, pDX->m_pDlgWnd);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  if (pDX->m_bFailed) return;
  // Reading starts at -1, so a group with nothing checked gives -1; if several buttons are
  // checked, the last one wins. Writing a value outside the group unchecks every button.
  if (pDX->m_bSaveAndValidate) value = -1;
  int position = 0;
  for (CButton* button : RadioGroupOf(*pDX->m_pDlgWnd, id)) {
    if (pDX->m_bSaveAndValidate) {
      if (button->GetCheck() == BST_CHECKED) value = position;
    } else {
      button->SetCheck(position == value ? BST_CHECKED : BST_UNCHECKED);
    }
    ++position;
  }
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  if (pDX->m_bFailed) return;
  CWnd* item = Item(pDX, id);
  if (!item) return;
  if (pDX->m_bSaveAndValidate)
    value = item->GetWindowText();
  else
    item->SetWindowText(value);
}

namespace {

template <typename Number>
void ExchangeNumber(CDataExchange* pDX, int id, Number& value, bool isSigned) {
  if (pDX->m_bFailed) return;
  CWnd* item = Item(pDX, id);
  if (!item) return;
  if (!pDX->m_bSaveAndValidate) {
    item->SetWindowText(isSigned ? Format("%d", static_cast<int>(value)) : Format("%u", static_cast<UINT>(value)));
    return;
  }
  const auto parsed = ParseWholeNumber(item->GetWindowText(), isSigned);
  if (!parsed) {
    // After a failed parse the member keeps its old value.
    AfxMessageBox(isSigned ? "Please enter an integer." : "Please enter a positive integer.");
    pDX->Fail(id);
    return;
  }
  // The parse is already clamped to the type's range, so the cast keeps the value.
  value = static_cast<Number>(*parsed);
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, int& value) { ExchangeNumber(pDX, id, value, true); }

void DDX_Text(CDataExchange* pDX, int id, UINT& value) { ExchangeNumber(pDX, id, value, false); }

void DDX_CBString(CDataExchange* pDX, int id, std::string& value) {
  if (pDX->m_bFailed) return;
  // The cast assumes the control with this id is a CComboBox.
  auto* combo = static_cast<CComboBox*>(Item(pDX, id));
  if (!combo) return;
  // When writing, if no entry begins with the value, only the edit field takes the text, and the
  // selection stays as it was.
  if (pDX->m_bSaveAndValidate)
    value = combo->GetWindowText();
  else if (combo->SelectString(-1, value) == CB_ERR)
    combo->SetWindowText(value);
}

std::optional<std::int64_t> ParseWholeNumber(const std::string& text, bool isSigned) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (!isSigned) return std::nullopt;
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t digitsStart = i;
  std::int64_t magnitude = 0;
  // The limit depends on the sign: 2147483648 for a negative number (so INT_MIN can be reached),
  // 2147483647 for a positive one, 4294967295 for an unsigned one.
  const std::int64_t limit = isSigned ? (negative ? -std::int64_t{INT_MIN} : INT_MAX) : UINT_MAX;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), limit);
  // A sign with no digits after it ends here as nullopt.
  if (i == digitsStart) return std::nullopt;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // Text left after the trailing blanks, as in "12a" or "1 2", rejects the whole input.
  if (i != text.size()) return std::nullopt;
  return negative ? -magnitude : magnitude;
}
