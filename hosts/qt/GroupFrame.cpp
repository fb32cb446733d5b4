#include "hosts/qt/GroupFrame.h"

#include <QPainter>

void GroupFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  // The etched frame takes the box's last two rows and columns, as the classic frame does:
  // the plot's axis numbers, drawn up to the row above, stay clear of it.
  const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
  const int captionLeft = 8;
  const int captionWidth = title().isEmpty() ? 0 : metrics.horizontalAdvance(title()) + 4;
  const auto drawFrame = [&](const QColor& colour, int offset) {
    const QRect r = frame.translated(offset, offset);
    painter.setPen(colour);
    painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter.drawLine(r.left(), r.top(), r.left() + captionLeft - 1, r.top());
    painter.drawLine(r.left() + captionLeft + captionWidth, r.top(), r.right(), r.top());
  };
  drawFrame(palette().color(QPalette::Dark), 0);
  drawFrame(palette().color(QPalette::Light), 1);
  if (captionWidth > 0) {
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(QRect(captionLeft, 0, captionWidth, metrics.height()), Qt::AlignCenter, title());
  }
}
