/*
 * Shows the program's message boxes as Qt message boxes: the type's icon bits pick the Qt icon, OK
 * is the only button and IDOK the only answer, and the keyboard goes back to the owner afterwards.
 */
#include "hosts/qt/QtMessageBox.h"

#include <QMessageBox>

#include "hosts/qt/ModalOwner.h"
#include "platform/window/Host.h"

namespace {

// Only the icon bits of the type count; any value outside the four handled shows no icon.
QMessageBox::Icon IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
      return QMessageBox::Warning;
    case MB_ICONASTERISK:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, UINT type) {
  QMessageBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, owner);
  box.setDefaultButton(QMessageBox::Ok);  // Return presses OK
  box.exec();
  GiveBackTheKeyboard(box.parentWidget());
  return IDOK;
}
