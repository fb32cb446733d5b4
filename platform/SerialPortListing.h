// What `velnor --list-ports` prints: one line per COM name, as a lookup now would map it.
#pragma once

#include <string>
#include <vector>

#include "platform/SerialPortNames.h"

// Each line: the COM name, the device path, what the host says the device is (its by-id name,
// its driver, USB vendor:product and product text) or "--port" for a path given on the
// command line, and whether this user may open it (and what to do when not). A name that
// belongs to a device not plugged in says so. One line saying there is none when no COM name
// stands for anything.
std::vector<std::string> PortListing(SerialPortNames& names);
