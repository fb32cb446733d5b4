// What `velnor --list-ports` prints: one line per COM name, as a lookup now would map it.
#pragma once

#include <string>
#include <vector>

#include "platform/serial/SerialPortNames.h"

// Each line: the COM name, the device path, what the host says the device is (its by-id name,
// its driver, USB vendor:product and product text) or "--port" for a path given on the
// command line, and whether this user may open it (and what to do when not). A name that
// belongs to a device not plugged in says so. A device plugged in with no name (all eight
// are held by devices plugged in) has a line saying so. One line saying there is none when
// no COM name stands for anything.
//
// Every line is made safe for a terminal (see TerminalText): what the device and the command
// line hand in is shown, never acted on, and cannot start a line of its own.
std::vector<std::string> PortListing(SerialPortNames& names);

// Why this user cannot open `path` as a serial port, in the words of the listing; empty when
// it can. Only a character device that is a terminal is one; a serial port of the host is
// judged by what the kernel says of it, without opening it (an open raises its modem lines,
// which resets many boards), anything else by opening it without waiting and asking.
std::string SerialPortProblem(const std::string& path);
