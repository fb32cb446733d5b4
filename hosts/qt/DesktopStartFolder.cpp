// The working directory of a start from the desktop's applications menu.
#include "hosts/qt/WindowEntry.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QStandardPaths>
#include <QString>

namespace {

// The user's documents folder: XDG_DOCUMENTS_DIR when the environment gives an absolute one,
// else that of the user's folders (~/.config/user-dirs.dirs), else ~/Documents. Empty, with
// the reason in `error`, when HOME cannot name it: unset, or relative (which would put the
// folder at / or under whatever the current directory happens to be).
std::filesystem::path DocumentsFolder(std::string* error) {
  if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && documents[0] == '/') return documents;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    *error = "HOME is not set, so there is no documents folder to work in";
    return {};
  }
  if (home[0] != '/') {
    *error = "HOME is not an absolute path (" + std::string(home) + "), so there is no documents folder to work in";
    return {};
  }
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty() || !documents.startsWith('/')) return std::filesystem::path(home) / "Documents";
  return documents.toStdString();
}

}  // namespace

bool EnterMenuFolder(std::string* error) {
  const std::filesystem::path documents = DocumentsFolder(error);
  if (documents.empty()) return false;
  const std::filesystem::path folder = documents / "Velnor";
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    *error = "cannot make the folder " + folder.string() + ": " + failure.message();
    return false;
  }
  std::filesystem::current_path(folder, failure);
  if (failure) {
    *error = "cannot work in the folder " + folder.string() + ": " + failure.message();
    return false;
  }
  return true;
}
