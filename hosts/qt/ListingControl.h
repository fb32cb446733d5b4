// The multi-line listing shows lines; the program's text ends them with CR LF, and so does
// the text read from what the person typed.
#pragma once

#include <string>
#include <utility>

#include <QPlainTextEdit>

#include "hosts/qt/WidgetControl.h"

class ListingControl final : public WidgetControl<QPlainTextEdit> {
 public:
  using WidgetControl::WidgetControl;
  std::string GetText() const override;
  void SetText(const std::string& text) override;
  // The program counts CR LF as two characters, the widget a line's end as one.
  void SetSelection(int start, int end) override;
  std::pair<int, int> GetSelection() const override;

 private:
  // The widget's position of the program's `index` into `text`.
  static int Shown(const std::string& text, int index);
  // The program's index of the widget's `position`.
  int Program(int position) const;

  KeptText text_;
};
