// A build without Qt has no window to show.
#include <iostream>

#include "hosts/qt/WindowEntry.h"

namespace {

constexpr const char* kNoWindowReason = "this build has no window; run it with --headless";

}  // namespace

bool PrepareWindow(std::string* error) {
  *error = kNoWindowReason;
  return false;
}

// Writes the reason under the given title to standard error and returns 2, the status for no
// window; the other arguments are ignored.
int RunWindow(int, char**, const std::string& title, const Settings&, const std::optional<LabSettings>&) {
  std::cerr << title << ": " << kNoWindowReason << std::endl;
  return 2;
}

bool EnterMenuFolder(std::string* error) {
  *error = kNoWindowReason;
  return false;
}
