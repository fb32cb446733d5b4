// Choices about the serial ports that the command line makes at start and the window's
// context menu may change later. Any thread.
#pragma once

namespace PortOptions {

// Whether a port whose device went away is reopened, with the same settings, once the device
// is back. Off unless asked for.
bool Reconnect();
void SetReconnect(bool on);

}  // namespace PortOptions
