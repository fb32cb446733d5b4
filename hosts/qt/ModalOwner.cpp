#include "hosts/qt/ModalOwner.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

// The window's frame is not known before it is shown: it gets one like its owner's, from the
// same window manager.
void CentreOn(QWidget& window, const QWidget& owner) {
  QRect area(QPoint(), window.size() + (owner.frameGeometry().size() - owner.size()));
  area.moveCenter(owner.frameGeometry().center());
  if (const QScreen* screen = owner.screen()) {
    const QRect available = screen->availableGeometry();
    area.moveRight(std::min(area.right(), available.right()));
    area.moveBottom(std::min(area.bottom(), available.bottom()));
    area.moveLeft(std::max(area.left(), available.left()));
    area.moveTop(std::max(area.top(), available.top()));
  }
  window.move(area.topLeft());
}

void GiveBackTheKeyboard(QWidget* owner) {
  if (owner && owner->isVisible()) owner->activateWindow();
}
