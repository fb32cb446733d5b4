// The program's file-open dialog as Qt's.
#pragma once

#include <string>

#include "platform/window/FileDialog.h"

class QWidget;

// Asks for an existing file as `request` describes (title, filters), starting in the working
// directory, modal to `owner` (none: to no window). True with the file's path in `path` when
// one was chosen.
bool AskForOpenFile(QWidget* owner, const OPENFILENAME& request, std::string& path);
