// The working directory of a start from the desktop's applications menu.
#include "hosts/WindowEntry.h"

#include <QDir>
#include <QStandardPaths>

bool EnterMenuFolder(std::string* error) {
  // XDG_DOCUMENTS_DIR of the user's folders, ~/Documents when none is set.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString folder = QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath("Velnor");
  if (!QDir().mkpath(folder)) {
    *error = "cannot make the folder " + folder.toStdString();
    return false;
  }
  if (!QDir::setCurrent(folder)) {
    *error = "cannot work in the folder " + folder.toStdString();
    return false;
  }
  return true;
}
