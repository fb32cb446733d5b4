// Which key events the program's pre-translation sees, and which stay the focused control's.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/window/Message.h"

class QEvent;
class QObject;

class KeyRouting {
 public:
  // The key message for the program's pre-translation of `event` on its way to `watched`, or
  // nothing when it is not the program's: not a key, a key met again on its way up the
  // parents, an auto-repeat, a key the program does not know, or part of a shortcut.
  std::optional<MSG> MessageFor(QObject* watched, const QEvent& event);

 private:
  std::vector<std::uint64_t> shortcutKeys_;  // pressed with Ctrl or Alt held, not yet released
};
