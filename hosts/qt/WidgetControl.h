// The bases of the Qt controls: a control whose state is a widget of kind `Widget`, and one whose
// text is a property of that widget.
#pragma once

#include <string>

#include <QString>

#include "hosts/qt/KeptText.h"
#include "hosts/qt/QtControls.h"

// What every control kind shares: visibility and the enabled state belong to the widget.
template <class Widget>
class WidgetControl : public QtControl {
 public:
  explicit WidgetControl(Widget* widget) : widget_(widget) {}
  QWidget* GetWidget() const override { return widget_; }

  int GetCheck() const override { return 0; }
  void SetCheck(int) override {}
  int GetCount() const override { return 0; }
  std::string GetItem(int) const override { return {}; }
  void InsertItem(int, const std::string&) override {}
  int GetCurSel() const override { return -1; }
  void SetCurSel(int) override {}
  bool IsVisible() const override { return !widget_->isHidden(); }
  bool IsEnabled() const override { return widget_->isEnabled(); }

 protected:
  Widget* widget_;
};

// A control whose text is one property of its widget, which `Property` reads (Get) and
// writes (Set).
template <class Widget, class Property>
class TextPropertyControl : public WidgetControl<Widget> {
 public:
  using WidgetControl<Widget>::WidgetControl;
  std::string GetText() const override { return text_.Read(Property::Get(*this->widget_)); }
  void SetText(const std::string& text) override {
    Property::Set(*this->widget_, QString::fromStdString(text));
    text_.Remember(text, Property::Get(*this->widget_));
  }

 private:
  KeptText text_;
};
