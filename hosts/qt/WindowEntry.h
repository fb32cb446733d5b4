// What the program asks of its window: defined in hosts/qt/ when the window is built, and by
// hosts/NoWindow.cpp in a build without it.
#pragma once

#include <optional>
#include <string>

#include "app/Settings.h"
#include "hosts/lab/LabSession.h"

// Whether the window can be shown, asked before anything of the window is made: false, with
// one line saying why in `error`, when there is no display to show it on within a few seconds
// (or no window in this build).
bool PrepareWindow(std::string* error);

// Runs the program in its window on `settings`, with the lab `lab` asks for, once
// PrepareWindow has said it can. Returns the exit status.
int RunWindow(int argc, char** argv, const std::string& title, const Settings& settings,
              const std::optional<LabSettings>& lab);

// The working directory of a start from the desktop's applications menu: makes the folder
// "Velnor" in the user's documents folder if it is missing, and makes it the working
// directory, where the program keeps "config.ini" and the files it writes. False, with the
// reason in `error`, when that cannot be done.
bool EnterMenuFolder(std::string* error);
