// Whether there is a display to show the window on, asked before Qt is started: Qt's platform
// plugins end the process when their display cannot be reached.
#pragma once

// True when Qt can be started: QT_QPA_PLATFORM names a platform that needs no display
// server, or an X server or Wayland compositor it may use answers. When QT_QPA_PLATFORM is
// not set and only one of them answers, it is set to that one, so that Qt does not try the
// other first.
bool PrepareDisplay();
