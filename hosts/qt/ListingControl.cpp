/*
 * Bridges the program's CR LF text and the plain-text edit's single-newline text. SetText records
 * the bytes beside what the widget shows through KeptText, and GetText returns those bytes while
 * the widget is unchanged, else rebuilds CR LF from the edited text. The selection methods convert
 * positions between the two counts.
 */
#include "hosts/qt/ListingControl.h"

#include <algorithm>

#include <QSignalBlocker>
#include <QTextCursor>

std::string ListingControl::GetText() const {
  const QString shown = widget_->toPlainText();
  if (const std::string* bytes = text_.For(shown)) return *bytes;
  // Edited text is read as UTF-8 with each newline turned into CR LF, so "a\nb" reads back as
  // "a\r\nb".
  return shown.split('\n').join("\r\n").toStdString();
}

void ListingControl::SetText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  const QSignalBlocker quiet(widget_);
  widget_->setPlainText(shown);
  // What is remembered is the widget's own reading back, so For later matches exactly what
  // toPlainText returns.
  text_.Remember(text, widget_->toPlainText());
}

void ListingControl::SetSelection(int start, int end) {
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

std::pair<int, int> ListingControl::GetSelection() const {
  const QTextCursor cursor = widget_->textCursor();
  if (!cursor.hasSelection()) return {-1, -1};
  return {Program(cursor.selectionStart()), Program(cursor.selectionEnd())};
}

int ListingControl::Shown(const std::string& text, int index) {
  const auto length = static_cast<std::size_t>(std::clamp<int>(index, 0, static_cast<int>(text.size())));
  QString before = QString::fromStdString(text.substr(0, length));
  before.replace("\r\n", "\n");
  // E.g. "ab\r\ncd" with index 5 keeps "ab\r\nc", which shows as "ab\nc": position 4.
  return static_cast<int>(before.size());
}

int ListingControl::Program(int position) const {
  const QString before = widget_->toPlainText().left(position);
  // Each shown newline stands for two program characters, so position 4 of "ab\ncd" counts "ab\nc"
  // as 4 plus 1: index 5.
  return static_cast<int>(before.toStdString().size()) + static_cast<int>(before.count('\n'));
}
