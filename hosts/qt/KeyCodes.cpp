#include "hosts/qt/KeyCodes.h"

#include "platform/window/Message.h"

namespace {

// XKB keycodes <AE01>..<AE10>: the main keyboard's top row, 1..9 then 0, on every layout (both
// the evdev and the older xfree86 keycode sets place them here).
constexpr quint32 kTopRowFirst = 10;
constexpr quint32 kTopRowLast = 19;

// X keysyms.
constexpr quint32 kKeypad0 = 0xFFB0;  // XK_KP_0 .. XK_KP_9: keypad digits with Num Lock on
constexpr quint32 kKeypad9 = 0xFFB9;
constexpr quint32 kUpperA = 0x41;  // XK_A .. XK_Z
constexpr quint32 kUpperZ = 0x5A;
constexpr quint32 kLowerA = 0x61;  // XK_a .. XK_z
constexpr quint32 kLowerZ = 0x7A;

UINT FromNative(quint32 keycode, quint32 keysym) {
  if (keysym >= kKeypad0 && keysym <= kKeypad9) return 96 + (keysym - kKeypad0);
  if (keycode >= kTopRowFirst && keycode <= kTopRowLast) return 48 + (keycode - kTopRowFirst + 1) % 10;
  if (keysym >= kUpperA && keysym <= kUpperZ) return 65 + (keysym - kUpperA);
  if (keysym >= kLowerA && keysym <= kLowerZ) return 65 + (keysym - kLowerA);
  return 0;
}

UINT FromQtKey(const QKeyEvent& key) {
  const int k = key.key();
  if (k >= Qt::Key_0 && k <= Qt::Key_9) {
    const UINT digit = static_cast<UINT>(k - Qt::Key_0);
    return (key.modifiers() & Qt::KeypadModifier) ? 96 + digit : 48 + digit;
  }
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<UINT>(65 + (k - Qt::Key_A));
  return 0;
}

}  // namespace

bool IsShortcut(const QKeyEvent& key) {
  return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::GroupSwitchModifier)) != 0;
}

UINT VirtualKeyOf(const QKeyEvent& key) {
  const int k = key.key();
  if (k == Qt::Key_Return || k == Qt::Key_Enter) return VK_RETURN;
  if (k == Qt::Key_Escape) return VK_ESCAPE;
  if (IsShortcut(key)) return 0;
  if (k >= Qt::Key_Left && k <= Qt::Key_Down) return VK_LEFT + static_cast<UINT>(k - Qt::Key_Left);
  if (key.nativeScanCode() != 0 || key.nativeVirtualKey() != 0)
    return FromNative(key.nativeScanCode(), key.nativeVirtualKey());
  return FromQtKey(key);
}
