/*
 * Button, edit box and combo box calls over the host control that GetControl() returns; without
 * one, each call does nothing or returns a neutral value (BST_UNCHECKED, CB_ERR, 0 or -1). The
 * edit box's line arithmetic works on the window text with CR LF line ends. The combo box's sorted
 * insertion and prefix search compare case-insensitively through the two local helpers.
 * MakeControlWindow picks the class for a template kind, and RadioGroupOf walks a dialog's
 * children in template order to find the members of a radio group.
 */
#include "platform/window/Controls.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace {

// Bytes are lowered through unsigned char so that bytes above 127 are never passed to tolower as
// negative values; when one string is a prefix of the other, the shorter sorts first: "ab" against
// "AbC" gives -1.
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  // An empty prefix matches any text.
  return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

int CButton::GetCheck() const { return GetControl() ? GetControl()->GetCheck() : BST_UNCHECKED; }

void CButton::SetCheck(int state) {
  if (GetControl()) GetControl()->SetCheck(state);
}

void CEdit::SetSel(int start, int end) {
  // A negative start sends -1 as the end too, whatever end was given.
  if (Control* control = GetControl()) control->SetSelection(start, start < 0 ? -1 : end);
}

void CEdit::GetSel(int& start, int& end) const {
  // Without a control, both come back as -1.
  std::tie(start, end) = GetControl() ? GetControl()->GetSelection() : std::pair{-1, -1};
}

// Lines end with CR LF, as the program writes them.
int CEdit::LineIndex(int line) const {
  const std::string text = GetWindowText();
  std::size_t start = 0;
  for (int i = 0; i < line; ++i) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return -1;
    start = end + 2;
  }
  return static_cast<int>(start);
}

int CEdit::LineLength(int index) const {
  const std::string text = GetWindowText();
  // An index equal to the text size is allowed: it is the position after the last character.
  if (index < 0 || static_cast<std::size_t>(index) > text.size()) return 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find("\r\n", start);
    // The line is the first whose CR LF lies at or after `index`, so an index on the CR belongs to
    // that line: for "ab\r\ncd", index 1 gives 2 and index 4 gives 6 - 4 = 2.
    if (end == std::string::npos || end >= static_cast<std::size_t>(index))
      return static_cast<int>((end == std::string::npos ? text.size() : end) - start);
    start = end + 2;
  }
}

int CComboBox::GetCount() const { return GetControl() ? GetControl()->GetCount() : 0; }

int CComboBox::GetCurSel() const { return GetControl() ? GetControl()->GetCurSel() : CB_ERR; }

int CComboBox::SetCurSel(int index) {
  Control* control = GetControl();
  if (!control) return CB_ERR;
  // An out-of-range index clears both the selection and the edit field.
  if (index < 0 || index >= control->GetCount()) {
    control->SetCurSel(-1);
    control->SetText({});
    return CB_ERR;
  }
  control->SetCurSel(index);
  control->SetText(control->GetItem(index));
  return index;
}

int CComboBox::GetLBText(int index, std::string& text) const {
  // GetCount is 0 without a control, so every index fails here before GetControl() is used. On
  // success the result is the length of the text.
  if (index < 0 || index >= GetCount()) return CB_ERR;
  text = GetControl()->GetItem(index);
  return static_cast<int>(text.size());
}

int CComboBox::AddString(const std::string& text) {
  int index = GetCount();
  // In a sorted list the new text goes after every entry that compares equal or lower, so equal
  // entries keep the order they were added in. For example, with "a", "B", "c", adding "b" lands
  // at 2.
  if (const ControlTemplate* tmpl = GetControlTemplate(); tmpl && tmpl->Has(ControlStyle::Sorted)) {
    index = 0;
    while (index < GetCount() && CompareNoCase(GetControl()->GetItem(index), text) <= 0) ++index;
  }
  return InsertString(index, text);
}

int CComboBox::InsertString(int index, const std::string& text) {
  Control* control = GetControl();
  if (!control) return CB_ERR;
  // Any index outside 0..count, -1 included, appends the entry.
  if (index < 0 || index > control->GetCount()) index = control->GetCount();
  control->InsertItem(index, text);
  return index;
}

int CComboBox::FindString(int startAfter, const std::string& prefix) const {
  const int count = GetCount();
  if (count == 0 || prefix.empty()) return CB_ERR;
  for (int step = 1; step <= count; ++step) {
    // The search begins just after startAfter, and a negative startAfter begins at 0; it wraps, so
    // startAfter itself is checked last. With count 3 and startAfter 1, the order is 2, 0, 1.
    const int index = ((startAfter < 0 ? -1 : startAfter) + step) % count;
    if (StartsWithNoCase(GetControl()->GetItem(index), prefix)) return index;
  }
  return CB_ERR;
}

int CComboBox::SelectString(int startAfter, const std::string& prefix) {
  const int index = FindString(startAfter, prefix);
  // SetCurSel runs only for a found index, so a miss leaves the selection and the text as they
  // were.
  return index == CB_ERR ? CB_ERR : SetCurSel(index);
}

std::unique_ptr<CWnd> MakeControlWindow(ControlKind kind) {
  // All four button kinds share CButton, and static text and icons share CStatic.
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
    case ControlKind::GroupBox:
      return std::make_unique<CButton>();
    case ControlKind::Edit:
      return std::make_unique<CEdit>();
    case ControlKind::ComboBox:
      return std::make_unique<CComboBox>();
    case ControlKind::StaticText:
    case ControlKind::Icon:
      return std::make_unique<CStatic>();
  }
  // A kind that the switch does not list gets a plain CWnd.
  return std::make_unique<CWnd>();
}

std::vector<CButton*> RadioGroupOf(const CWnd& dialog, int id) {
  const auto& children = dialog.Children();
  auto isRadio = [](const CWnd* w) {
    return w->GetControlTemplate() && w->GetControlTemplate()->kind == ControlKind::RadioButton;
  };
  auto it = std::find_if(children.begin(), children.end(), [&](const CWnd* w) { return w->GetDlgCtrlID() == id; });
  // Without a template, a child is not a radio button.
  if (it == children.end() || !isRadio(*it)) return {};
  auto first = it;
  // Walks back to the start of the group. `first` only ever rests on a radio button, so its
  // template is never null here.
  while (first != children.begin() && !(*first)->GetControlTemplate()->Has(ControlStyle::Group) &&
         isRadio(*(first - 1)))
    --first;
  std::vector<CButton*> group;
  // Stops at the first child that is not a radio button, or at a later radio button with the Group
  // style. For A(Group), B, C(Group), D, asking for B gives A and B.
  for (auto w = first; w != children.end() && isRadio(*w); ++w) {
    if (w != first && (*w)->GetControlTemplate()->Has(ControlStyle::Group)) break;
    // The cast holds because MakeControlWindow makes a CButton for every radio button.
    group.push_back(static_cast<CButton*>(*w));
  }
  return group;
}
