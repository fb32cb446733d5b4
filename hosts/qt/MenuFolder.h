// The working directory of a start from the desktop's applications menu.
#pragma once

#include <string>

// Makes the folder "Velnor" in the user's documents folder if it is missing, and makes it the
// working directory, where the program keeps "config.ini" and the files it writes. False,
// with the reason in `error`, when that cannot be done.
bool EnterMenuFolder(std::string* error);
