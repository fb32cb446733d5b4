// The bytes the program put into a widget. A widget holds UTF-16, so bytes that are not UTF-8
// (a "config.ini" saved in another code page) would come back as U+FFFD: as long as the widget
// shows what it showed when the program set its text, reading gives back those very bytes;
// once the person has changed it, the widget's text is read, as UTF-8.
#pragma once

#include <string>

#include <QString>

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
    return bytes ? *bytes : shown.toStdString();
  }

 private:
  std::string bytes_;
  QString shown_;
  bool kept_ = false;
};
