// Writing to the serial port. The port itself, its worker and its state are the session's
// (serial/PortSession.h); the worker is serial/ReceiveWorker.h.
#pragma once

#include "platform/process/Types.h"
#include "platform/serial/SerialPort.h"

// Writes `count` bytes to `port`; 1 when they all went at once, 0 otherwise (no port, a port
// that has gone, or a write the driver only partly took).
int SendBytes(SerialPort* port, const BYTE* bytes, int count);
