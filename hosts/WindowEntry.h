// What the program asks of its window: defined in hosts/qt/ when the window is built, and by
// hosts/NoWindow.cpp in a build without it.
#pragma once

#include <string>

// Runs the program in its window. Returns the exit status: 0, or 2 when there is no display to
// show the window on (or no window in this build).
int RunWindow(int argc, char** argv, const std::string& title);

// The working directory of a start from the desktop's applications menu: makes the folder
// "Velnor" in the user's documents folder if it is missing, and makes it the working
// directory, where the program keeps "config.ini" and the files it writes. False, with the
// reason in `error`, when that cannot be done.
bool EnterMenuFolder(std::string* error);
