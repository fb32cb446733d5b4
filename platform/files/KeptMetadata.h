// What a file written anew beside an old one must keep of it before it may take the old one's
// name: owner and group, mode, access control list and extended attributes.
#pragma once

#include <sys/stat.h>

// Makes the open file `copy` keep what the open file `original` (whose status is `was`) had.
// False when this process may not give it all of them (only root may give a file away).
bool KeepWhatItHad(int copy, int original, const struct stat& was);
