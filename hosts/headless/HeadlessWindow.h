// The headless side of a dialog: its controls as plain state, no pixels shown anywhere.
#pragma once

#include <string>
#include <vector>

#include "platform/window/Host.h"

// One control's state as plain fields that the Control overrides read and write; every control
// kind uses this one type and leaves unused the fields it has no need of.
struct HeadlessControl final : Control {
  std::string text;
  int check = 0;
  std::vector<std::string> items;
  // -1 means no entry is chosen; InsertItem moves it up when an entry goes in at or before it,
  // e.g. selection 2 and an insert at 1 give 3.
  int selection = -1;
  bool visible = true;
  bool enabled = true;
  std::pair<int, int> selected{-1, -1};  // an edit box's selected characters

  std::string GetText() const override { return text; }
  void SetText(const std::string& value) override {
    text = value;
    // New text clears the selected range, since positions into the old text no longer apply.
    selected = {-1, -1};
  }
  int GetCheck() const override { return check; }
  void SetCheck(int state) override { check = state; }
  int GetCount() const override { return static_cast<int>(items.size()); }
  std::string GetItem(int index) const override;
  void InsertItem(int index, const std::string& item) override;
  int GetCurSel() const override { return selection; }
  void SetCurSel(int index) override { selection = index; }
  bool IsVisible() const override { return visible; }
  bool IsEnabled() const override { return enabled; }
  void SetSelection(int start, int end) override { selected = {start, end}; }
  std::pair<int, int> GetSelection() const override { return selected; }
};

class HeadlessWindow final : public HostWindow {
 public:
  explicit HeadlessWindow(const DialogTemplate& tmpl);

  // One entry per template control, in template order; at() throws std::out_of_range for an index
  // past them.
  Control& GetControl(std::size_t index) override { return controls_.at(index); }
  void SetCaption(const std::string&) override {}
  void SetIcon(HICON icon, bool big) override { (big ? bigIcon_ : smallIcon_) = icon; }
  bool IsIconic() const override { return false; }
  void SurfacePainted(const RECT&) override {}

  HICON Icon(bool big) const { return big ? bigIcon_ : smallIcon_; }

 private:
  std::vector<HeadlessControl> controls_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
};
