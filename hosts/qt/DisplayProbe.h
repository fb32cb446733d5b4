// Whether there is a display to show the window on, asked before Qt is started: Qt's platform
// plugins end the process when their display cannot be reached, and wait for ever on one that
// accepts a connection and never answers.
#pragma once

#include <chrono>
#include <string>

// How long a display server has to answer.
constexpr std::chrono::seconds kDisplayAnswerTime{3};

// True when Qt can be started: QT_QPA_PLATFORM names a platform of this Qt that needs no
// display server, or an X server or Wayland compositor it may use answers within
// kDisplayAnswerTime. When QT_QPA_PLATFORM is not set and only one of them answers, it is set
// to that one, so that Qt does not try the other first. False, with the reason on one line in
// `reason` (the display that did not answer and why, a refused authority with the server's
// own words, a bad WAYLAND_SOCKET, an unknown platform), otherwise.
bool PrepareDisplay(std::string* reason);
