#include "hosts/qt/DisplayProbe.h"

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <string_view>

#include <wayland-client-core.h>
#include <xcb/xcb.h>

namespace {

// Connects and disconnects: DISPLAY's server is there and lets us in.
bool XServerAnswers() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return answers;
}

void Quiet(const char*, va_list) {}

bool WaylandAnswers() {
  // A socket handed down by the compositor can be connected only once: leave it to Qt.
  if (std::getenv("WAYLAND_SOCKET")) return true;
  wl_log_set_handler_client(Quiet);  // its complaints would make a second line
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  wl_display_disconnect(display);
  return true;
}

// QT_QPA_PLATFORM: platform names separated by ';', each perhaps followed by ':options'.
bool NamedPlatformAnswers(std::string_view names) {
  for (;;) {
    const std::size_t semicolon = names.find(';');
    std::string_view name = names.substr(0, semicolon);
    name = name.substr(0, name.find(':'));
    if (name.starts_with("xcb")) {
      if (XServerAnswers()) return true;
    } else if (name.starts_with("wayland")) {
      if (WaylandAnswers()) return true;
    } else if (!name.empty()) {
      return true;  // offscreen, vnc, eglfs and the like need no display server
    }
    if (semicolon == std::string_view::npos) return false;
    names.remove_prefix(semicolon + 1);
  }
}

}  // namespace

bool PrepareDisplay() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform)
    return NamedPlatformAnswers(platform);
  const bool x = XServerAnswers();
  const bool wayland = WaylandAnswers();
  if (x != wayland) ::setenv("QT_QPA_PLATFORM", x ? "xcb" : "wayland", 1);
  return x || wayland;
}
