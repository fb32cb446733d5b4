#include "hosts/qt/KeyRouting.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "hosts/qt/KeyCodes.h"
#include "hosts/qt/QtWindow.h"

// Keys reach the program's pre-translation before the focused control gets them. A key
// pressed as a shortcut (with Ctrl or Alt) stays one until it is released, whichever key is
// let go first: Ctrl+C must copy, never request sensor C.
std::optional<MSG> KeyRouting::MessageFor(QObject* watched, const QEvent& event) {
  if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease) return std::nullopt;
  const auto& key = static_cast<const QKeyEvent&>(event);
  auto* widget = qobject_cast<QWidget*>(watched);
  // A key travels from the focused widget up to its parents; take it once, at its start.
  if (!widget || key.isAutoRepeat() || (QApplication::focusWidget() && widget != QApplication::focusWidget()))
    return std::nullopt;
  const bool press = event.type() == QEvent::KeyPress;
  // The native keycode names the key in press and release alike; Qt's key may change between
  // them with the shift state.
  const std::uint64_t id = key.nativeScanCode() != 0 ? (std::uint64_t{1} << 32) | key.nativeScanCode()
                                                     : static_cast<std::uint32_t>(key.key());
  const UINT code = VirtualKeyOf(key);
  const auto held = std::find(shortcutKeys_.begin(), shortcutKeys_.end(), id);
  if (press) {
    if (held != shortcutKeys_.end()) shortcutKeys_.erase(held);  // its release went elsewhere
    if (IsShortcut(key) && code == 0) {
      shortcutKeys_.push_back(id);
      return std::nullopt;
    }
  } else if (held != shortcutKeys_.end()) {
    shortcutKeys_.erase(held);
    return std::nullopt;
  }
  const HWND target = HandleOfWidget(widget);
  if (target == kNoWindow || code == 0) return std::nullopt;
  return MSG{target, press ? WM_KEYDOWN : WM_KEYUP, code, 0};
}
