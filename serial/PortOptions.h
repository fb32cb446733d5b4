// Choices about the serial ports that the command line makes at start and the window's
// context menu may change later. Window thread.
#pragma once

struct PortOptions {
  // Whether a port whose device went away is reopened, with the same settings, once the device
  // is back. Off unless asked for.
  bool reconnect = false;
};
