/*
 * Appends menu items; a separator keeps no text, and appending always succeeds.
 */
#include "platform/window/Menu.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const std::string& text) {
  items_.push_back({flags, id, (flags & MF_SEPARATOR) ? std::string() : text});
  return TRUE;
}
