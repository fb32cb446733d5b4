// The window on a real X server (Xvfb, started by the test program when VELNOR_XVFB=1), driven
// by real key and mouse events (XTEST, through xdotool) under real keyboard layouts
// (setxkbmap). Without such a server the tests skip, saying why.
#pragma once

#include <string>

#include <QPoint>
#include <QStringList>

#include "qt/WindowFixture.h"

// Why no X server is there for the tests, as the test program found.
void SetNoRealX(std::string reason);

class RealX : public Window {
 protected:
  void SetUp() override;

  // Runs xdotool with `args`; its events reach the window in the order given.
  void Xdotool(const QStringList& args);
  // Switches the server's keyboard to `layout` ("us", "fr", "de").
  void SetLayout(const QString& layout);
  // The xdotool arguments that move the pointer to `at` in `widget` and click there.
  static QStringList ClickArgs(const QWidget* widget, QPoint at);
  static QStringList ClickArgs(const QWidget* widget);
};
