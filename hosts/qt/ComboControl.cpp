/*
 * Maps the program's byte strings onto a QComboBox: each entry carries its bytes as item data, and
 * text the program set is remembered beside what Qt shows, so reading the field can return the
 * bytes that were given.
 */
#include "hosts/qt/ComboControl.h"

#include <QLineEdit>
#include <QSignalBlocker>

std::string ComboControl::GetText() const {
  const QString shown = widget_->currentText();
  // Text set by SetText and still shown comes back as the bytes that were given, not as Qt's
  // conversion of them.
  if (const std::string* bytes = text_.For(shown)) return *bytes;
  const int selection = widget_->currentIndex();
  // A chosen entry whose text is still in the field gives its item data; an edited field falls
  // through to Qt's text.
  if (selection >= 0 && widget_->itemText(selection) == shown) return GetItem(selection);
  return shown.toStdString();
}

void ComboControl::SetText(const std::string& text) {
  const QSignalBlocker quiet(widget_);
  widget_->setEditText(QString::fromStdString(text));
  widget_->lineEdit()->setCursorPosition(0);
  text_.Remember(text, widget_->currentText());
}

std::string ComboControl::GetItem(int index) const {
  const QByteArray bytes = widget_->itemData(index).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void ComboControl::InsertItem(int index, const std::string& text) {
  const QSignalBlocker quiet(widget_);
  const int selection = widget_->currentIndex();
  const QString edit = widget_->currentText();
  const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  widget_->insertItem(index, QString::fromStdString(text), bytes);
  if (selection < 0) {
    widget_->setCurrentIndex(-1);
    widget_->setEditText(edit);
  }
}

void ComboControl::SetCurSel(int index) {
  const QSignalBlocker quiet(widget_);
  widget_->setCurrentIndex(index);
}
