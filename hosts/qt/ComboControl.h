// The combo box: the list's entries keep their bytes as item data; the edit field keeps the
// text the program set, and shows an entry's text when one is chosen.
#pragma once

#include <string>

#include <QComboBox>

#include "hosts/qt/WidgetControl.h"

class ComboControl final : public WidgetControl<QComboBox> {
 public:
  using WidgetControl::WidgetControl;
  std::string GetText() const override;
  void SetText(const std::string& text) override;
  int GetCount() const override { return widget_->count(); }
  std::string GetItem(int index) const override;
  // Adding an entry changes neither the selection nor the edit field (Qt would select the
  // first entry of an empty list).
  void InsertItem(int index, const std::string& text) override;
  int GetCurSel() const override { return widget_->currentIndex(); }
  void SetCurSel(int index) override;

 private:
  KeptText text_;
};
