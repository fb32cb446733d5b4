// The program's message boxes as Qt's.
#pragma once

#include <string>

#include "platform/process/Types.h"

class QWidget;

// Shows `text` under `caption` with the icon `type` names (MB_ICON...) and an OK button, modal
// to `owner` (none: to no window), until it is answered. Returns IDOK.
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type);
