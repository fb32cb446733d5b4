#include "hosts/qt/QtControls.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "hosts/qt/ComboControl.h"
#include "hosts/qt/GroupFrame.h"
#include "hosts/qt/ListingControl.h"
#include "hosts/qt/NarrowFont.h"
#include "hosts/qt/QtIcon.h"
#include "hosts/qt/WidgetControl.h"
#include "platform/window/DialogUnits.h"
#include "platform/window/Runtime.h"

#include <algorithm>
#include <cstdlib>

namespace {

QString ToQt(const std::string& text) { return QString::fromStdString(text); }

struct ButtonText {
  static QString Get(const QAbstractButton& button) { return button.text(); }
  static void Set(QAbstractButton& button, const QString& text) { button.setText(text); }
};

struct GroupTitle {
  static QString Get(const QGroupBox& group) { return group.title(); }
  static void Set(QGroupBox& group, const QString& text) { group.setTitle(text); }
};

struct LabelText {
  static QString Get(const QLabel& label) { return label.text(); }
  static void Set(QLabel& label, const QString& text) { label.setText(text); }
};

struct LineText {
  static QString Get(const QLineEdit& line) { return line.text(); }
  // Text the program sets is shown from its start, as the program's platform shows it.
  static void Set(QLineEdit& line, const QString& text) {
    const QSignalBlocker quiet(line);
    line.setText(text);
    line.setCursorPosition(0);
  }
};

using GroupControl = TextPropertyControl<QGroupBox, GroupTitle>;
using LabelControl = TextPropertyControl<QLabel, LabelText>;
using LineControl = TextPropertyControl<QLineEdit, LineText>;

class ButtonControl final : public TextPropertyControl<QAbstractButton, ButtonText> {
 public:
  using TextPropertyControl::TextPropertyControl;
  int GetCheck() const override { return widget_->isChecked() ? 1 : 0; }
  void SetCheck(int state) override {
    const QSignalBlocker quiet(widget_);
    widget_->setChecked(state != 0);
  }
};

}  // namespace

std::unique_ptr<Control> MakeQtControl(const ControlTemplate& tmpl, QWidget* parent) {
  const RECT r = ControlRect(tmpl);
  QRect geometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::unique_ptr<Control> control;
  QWidget* widget = nullptr;
  switch (tmpl.kind) {
    case ControlKind::PushButton: {
      auto* button = new QPushButton(ToQt(tmpl.text), parent);
      button->setDefault(tmpl.Has(ControlStyle::DefaultButton));
      button->setAutoDefault(false);
      widget = button;
      control = std::make_unique<ButtonControl>(button);
      break;
    }
    case ControlKind::RadioButton:
    case ControlKind::CheckBox: {
      // The layer keeps a radio group's checks; Qt's own exclusivity would fight it.
      auto* radio = new QRadioButton(ToQt(tmpl.text), parent);
      radio->setAutoExclusive(false);
      widget = radio;
      control = std::make_unique<ButtonControl>(radio);
      break;
    }
    case ControlKind::GroupBox: {
      auto* group = new GroupFrame(ToQt(tmpl.text), parent);
      widget = group;
      control = std::make_unique<GroupControl>(group);
      break;
    }
    case ControlKind::StaticText: {
      auto* label = new QLabel(ToQt(tmpl.text), parent);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // A label is one line of the font high at least, so descenders are not cut.
      geometry.setHeight(std::max(geometry.height(), label->fontMetrics().height()));
      widget = label;
      control = std::make_unique<LabelControl>(label);
      break;
    }
    case ControlKind::Icon: {
      auto* label = new QLabel(parent);
      // An icon control's text is the id of its icon resource.
      const HICON icon = Runtime::Current().Resources().LoadIcon(std::atoi(tmpl.text.c_str()));
      label->setPixmap(ToQIcon(icon).pixmap(geometry.size()));
      widget = label;
      control = std::make_unique<LabelControl>(label);
      break;
    }
    case ControlKind::Edit:
      if (tmpl.Has(ControlStyle::Multiline)) {
        auto* text = new QPlainTextEdit(parent);
        text->setVerticalScrollBarPolicy(tmpl.Has(ControlStyle::VScroll) ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAsNeeded);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setReadOnly(tmpl.Has(ControlStyle::ReadOnly));
        widget = text;
        control = std::make_unique<ListingControl>(text);
      } else {
        auto* line = new QLineEdit(ToQt(tmpl.text), parent);
        line->setReadOnly(tmpl.Has(ControlStyle::ReadOnly));
        line->setFont(NarrowFont(parent->font()));
        widget = line;
        control = std::make_unique<LineControl>(line);
      }
      break;
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      // Typed text stays text: only a choice from the list (a click, or the arrow keys) selects
      // an entry. Qt would complete typing from the entries and, when editing ends, select the
      // entry that matches the text ignoring case ("com4" would become "COM4").
      combo->setCompleter(nullptr);
      QObject::disconnect(combo->lineEdit(), &QLineEdit::editingFinished, combo, nullptr);
      combo->setMaxVisibleItems(10);
      combo->lineEdit()->setFont(NarrowFont(parent->font()));
      // The template's height is the dropped-down list's; the box itself is one line high.
      geometry.setHeight(DialogUnitsToPixels(14));
      widget = combo;
      control = std::make_unique<ComboControl>(combo);
      break;
    }
  }
  widget->setGeometry(geometry);
  widget->setVisible(!tmpl.Has(ControlStyle::Hidden));
  widget->setEnabled(!tmpl.Has(ControlStyle::Disabled));
  widget->setFocusPolicy(tmpl.Has(ControlStyle::TabStop) || tmpl.kind == ControlKind::Edit ||
                                 tmpl.kind == ControlKind::ComboBox
                             ? Qt::StrongFocus
                             : Qt::NoFocus);
  return control;
}

QWidget* WidgetOf(Control& control) { return static_cast<QtControl&>(control).GetWidget(); }
