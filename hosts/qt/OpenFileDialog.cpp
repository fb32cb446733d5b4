/*
 * Shows a Qt open-file dialog built from an OPENFILENAME request: its title, its filters and the
 * current directory. It returns the chosen existing file's path as file-system bytes.
 */
#include "hosts/qt/OpenFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

#include "hosts/qt/ModalOwner.h"

bool AskForOpenFile(QWidget* owner, const OPENFILENAME& request, std::string& path) {
  QFileDialog dialog(owner, QString::fromStdString(request.lpstrTitle));
  QStringList filters;
  for (const FileFilter& filter : ParseFilter(request.lpstrFilter)) {
    QString name = QString::fromStdString(filter.description);
    // Qt reads a filter's patterns from the parentheses at its end.
    if (!name.endsWith("(" + QString::fromStdString(filter.pattern) + ")"))
      name += " (" + QString::fromStdString(filter.pattern) + ")";
    filters << name;
  }
  dialog.setNameFilters(filters);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDirectory(QDir::currentPath());
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  // Runs on cancel too, so the owner gets the keyboard back either way.
  GiveBackTheKeyboard(dialog.parentWidget());
  if (!chosen) return false;
  // encodeName gives the path in the file system's encoding.
  path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  return true;
}
