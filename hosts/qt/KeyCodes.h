// Qt key events as the virtual-key codes the program knows.
//
// The program's platform named a key by its place for the digits and by the layout's letter
// for A..Z, whatever the shift state: the main keyboard's top row gives 48..57 on every layout
// (a French keyboard's 8 key too, whose unshifted symbol is '_'), the keypad 96..105 (with
// Num Lock on). On X11 and Wayland a key event carries the XKB keycode (its place) and the
// keysym; events without them (made by tests, or on a platform without native fields) are
// read from Qt's key.
#pragma once

#include <QKeyEvent>

#include "platform/process/Types.h"

// '0'..'9' as 48..57 on the main keyboard and 96..105 on the keypad, 'A'..'Z' as 65..90
// whatever the shift state, Enter VK_RETURN (13), Escape VK_ESCAPE (27), the arrow keys left,
// up, right, down as VK_LEFT..VK_DOWN (37..40); 0 for any other key, and for a digit, a
// letter or an arrow typed with Ctrl or Alt (or AltGr) held: that is a shortcut of the focused
// control.
UINT VirtualKeyOf(const QKeyEvent& key);

// Whether Ctrl, Alt or AltGr is held with the key.
bool IsShortcut(const QKeyEvent& key);
