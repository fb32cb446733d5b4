#include "hosts/qt/QtControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>

#include "hosts/qt/QtIcon.h"
#include "platform/DialogUnits.h"
#include "platform/Runtime.h"

#include <algorithm>
#include <cstdlib>

namespace {

QString ToQt(const std::string& text) { return QString::fromStdString(text); }
std::string FromQt(const QString& text) { return text.toStdString(); }

// The bytes the program put into a widget. A widget holds UTF-16, so bytes that are not UTF-8
// (a "config.ini" saved in another code page) would come back as U+FFFD: as long as the widget
// shows what it showed when the program set its text, reading gives back those very bytes;
// once the person has changed it, the widget's text is read, as UTF-8.
class KeptText {
 public:
  void Remember(const std::string& bytes, const QString& shown) {
    bytes_ = bytes;
    shown_ = shown;
    kept_ = true;
  }
  // The program's bytes while `shown` is what the widget showed for them, else nothing.
  const std::string* For(const QString& shown) const { return kept_ && shown == shown_ ? &bytes_ : nullptr; }
  std::string Read(const QString& shown) const {
    const std::string* bytes = For(shown);
    return bytes ? *bytes : FromQt(shown);
  }

 private:
  std::string bytes_;
  QString shown_;
  bool kept_ = false;
};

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

class ButtonControl final : public WidgetControl<QAbstractButton> {
 public:
  using WidgetControl::WidgetControl;
  std::string GetText() const override { return text_.Read(widget_->text()); }
  void SetText(const std::string& text) override {
    widget_->setText(ToQt(text));
    text_.Remember(text, widget_->text());
  }
  int GetCheck() const override { return widget_->isChecked() ? 1 : 0; }
  void SetCheck(int state) override {
    const QSignalBlocker quiet(widget_);
    widget_->setChecked(state != 0);
  }

 private:
  KeptText text_;
};

// A group box drawn as the classic dialog frame: an etched rectangle whose top line runs
// through the middle of the caption. Styles fill a group box's inside (Fusion lays a faint
// tint over it), and the frame lies over the painted surface: the plot inside "Wave display"
// must show its own colours, so nothing is drawn inside the frame.
class GroupFrame final : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // The etched frame takes the box's last two rows and columns, as the classic frame does:
    // the plot's axis numbers, drawn up to the row above, stay clear of it.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    const int captionLeft = 8;
    const int captionWidth = title().isEmpty() ? 0 : metrics.horizontalAdvance(title()) + 4;
    const auto drawFrame = [&](const QColor& colour, int offset) {
      const QRect r = frame.translated(offset, offset);
      painter.setPen(colour);
      painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
      painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
      painter.drawLine(r.left(), r.top(), r.left() + captionLeft - 1, r.top());
      painter.drawLine(r.left() + captionLeft + captionWidth, r.top(), r.right(), r.top());
    };
    drawFrame(palette().color(QPalette::Dark), 0);
    drawFrame(palette().color(QPalette::Light), 1);
    if (captionWidth > 0) {
      painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
      painter.drawText(QRect(captionLeft, 0, captionWidth, metrics.height()), Qt::AlignCenter, title());
    }
  }
};

class GroupControl final : public WidgetControl<QGroupBox> {
 public:
  using WidgetControl::WidgetControl;
  std::string GetText() const override { return text_.Read(widget_->title()); }
  void SetText(const std::string& text) override {
    widget_->setTitle(ToQt(text));
    text_.Remember(text, widget_->title());
  }

 private:
  KeptText text_;
};

class LabelControl final : public WidgetControl<QLabel> {
 public:
  using WidgetControl::WidgetControl;
  std::string GetText() const override { return text_.Read(widget_->text()); }
  void SetText(const std::string& text) override {
    widget_->setText(ToQt(text));
    text_.Remember(text, widget_->text());
  }

 private:
  KeptText text_;
};

class LineControl final : public WidgetControl<QLineEdit> {
 public:
  using WidgetControl::WidgetControl;
  std::string GetText() const override { return text_.Read(widget_->text()); }
  // Text the program sets is shown from its start, as the program's platform shows it.
  void SetText(const std::string& text) override {
    const QSignalBlocker quiet(widget_);
    widget_->setText(ToQt(text));
    widget_->setCursorPosition(0);
    text_.Remember(text, widget_->text());
  }

 private:
  KeptText text_;
};

// The multi-line listing shows lines; the program's text ends them with CR LF, and so does
// the text read from what the person typed.
class TextControl final : public WidgetControl<QPlainTextEdit> {
 public:
  using WidgetControl::WidgetControl;
  std::string GetText() const override {
    const QString shown = widget_->toPlainText();
    if (const std::string* bytes = text_.For(shown)) return *bytes;
    return FromQt(shown.split('\n').join("\r\n"));
  }
  void SetText(const std::string& text) override {
    QString shown = ToQt(text);
    shown.replace("\r\n", "\n");
    const QSignalBlocker quiet(widget_);
    widget_->setPlainText(shown);
    text_.Remember(text, widget_->toPlainText());
  }
  // The program counts CR LF as two characters, the widget a line's end as one.
  void SetSelection(int start, int end) override {
    QTextCursor cursor = widget_->textCursor();
    if (start < 0) {
      cursor.clearSelection();
      widget_->setTextCursor(cursor);
      return;
    }
    const std::string text = GetText();
    cursor.setPosition(Shown(text, start));
    cursor.setPosition(Shown(text, end), QTextCursor::KeepAnchor);
    widget_->setTextCursor(cursor);
    widget_->ensureCursorVisible();
  }
  std::pair<int, int> GetSelection() const override {
    const QTextCursor cursor = widget_->textCursor();
    if (!cursor.hasSelection()) return {-1, -1};
    return {Program(cursor.selectionStart()), Program(cursor.selectionEnd())};
  }

 private:
  static int Shown(const std::string& text, int index) {
    QString before = ToQt(text.substr(0, static_cast<std::size_t>(std::clamp<int>(index, 0, static_cast<int>(text.size())))));
    before.replace("\r\n", "\n");
    return static_cast<int>(before.size());
  }
  int Program(int position) const {
    const QString before = widget_->toPlainText().left(position);
    return static_cast<int>(FromQt(before).size()) + static_cast<int>(before.count('\n'));
  }

  KeptText text_;
};

// The list's entries keep their bytes as item data; the edit field keeps the text the program
// set, and shows an entry's text when one is chosen.
class ComboControl final : public WidgetControl<QComboBox> {
 public:
  using WidgetControl::WidgetControl;
  std::string GetText() const override {
    const QString shown = widget_->currentText();
    if (const std::string* bytes = text_.For(shown)) return *bytes;
    const int selection = widget_->currentIndex();
    if (selection >= 0 && widget_->itemText(selection) == shown) return GetItem(selection);
    return FromQt(shown);
  }
  void SetText(const std::string& text) override {
    const QSignalBlocker quiet(widget_);
    widget_->setEditText(ToQt(text));
    widget_->lineEdit()->setCursorPosition(0);
    text_.Remember(text, widget_->currentText());
  }
  int GetCount() const override { return widget_->count(); }
  std::string GetItem(int index) const override {
    const QByteArray bytes = widget_->itemData(index).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  // Adding an entry changes neither the selection nor the edit field (Qt would select the
  // first entry of an empty list).
  void InsertItem(int index, const std::string& text) override {
    const QSignalBlocker quiet(widget_);
    const int selection = widget_->currentIndex();
    const QString edit = widget_->currentText();
    widget_->insertItem(index, ToQt(text), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    if (selection < 0) {
      widget_->setCurrentIndex(-1);
      widget_->setEditText(edit);
    }
  }
  int GetCurSel() const override { return widget_->currentIndex(); }
  void SetCurSel(int index) override {
    const QSignalBlocker quiet(widget_);
    widget_->setCurrentIndex(index);
  }

 private:
  KeptText text_;
};

// One-line text boxes are narrow for what they show (the status boxes are 24 to 35 dialog
// units wide for numbers of up to nine digits; the sensor list's field fits "SENSOR T" with no
// pixel to spare): they get the dialog's font drawn three quarters as wide, the same height,
// so that the widest value each box shows fits whole (the 6-pixel letters become 4.5).
QFont NarrowFont(QFont font) {
  font.setStretch(75);
  return font;
}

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
        text->setVerticalScrollBarPolicy(tmpl.Has(ControlStyle::VScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setReadOnly(tmpl.Has(ControlStyle::ReadOnly));
        widget = text;
        control = std::make_unique<TextControl>(text);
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
