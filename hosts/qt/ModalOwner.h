// How a modal window sits with the window that owns it.
#pragma once

class QWidget;

// Puts `window` (not shown yet) in the middle of `owner`, inside the screen's available area.
void CentreOn(QWidget& window, const QWidget& owner);

// When a modal window closes, its owner (if any, and shown) takes the keyboard again, as on
// the program's platform; a window manager does the same, but without one nothing would.
void GiveBackTheKeyboard(QWidget* owner);
