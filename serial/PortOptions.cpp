/*
 * Keeps one reconnect flag for the whole process, read and set atomically.
 */
#include "serial/PortOptions.h"

#include <atomic>

namespace {

std::atomic<bool> reconnect{false};

}  // namespace

bool PortOptions::Reconnect() { return reconnect; }

void PortOptions::SetReconnect(bool on) { reconnect = on; }
