/*
 * Draws a frame as a line on black: byte 0 holds the sample count and the following bytes are
 * levels 0..255, with grid lines every 64 levels and a caption above.
 */
#include "hosts/qt/FramePlot.h"

#include <algorithm>

#include <QPainter>

FramePlot::FramePlot(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 120); }

void FramePlot::SetFrame(std::vector<std::uint8_t> frame, QString caption) {
  frame_ = std::move(frame);
  caption_ = std::move(caption);
  update();
}

void FramePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  const QRect plot = rect().adjusted(4, 18, -4, -4);
  painter.setPen(QColor(100, 100, 100));
  for (int level = 0; level <= 256; level += 64) {
    const int y = plot.bottom() - level * (plot.height() - 1) / 256;
    painter.drawLine(plot.left(), y, plot.right(), y);
  }
  painter.setPen(Qt::white);
  painter.drawText(rect().adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop,
                   caption_.isEmpty() ? QString("Choose an exchange with a frame") : caption_);
  if (frame_.size() < 2) return;
  // The sample count is limited by byte 0, by 254 and by the bytes present; for example, frame {5,
  // a, b} gives n = 2.
  const std::size_t n = std::min({static_cast<std::size_t>(frame_[0]), std::size_t{254}, frame_.size() - 1});
  QVector<QPoint> line;
  for (std::size_t k = 0; k < n; ++k) {
    // Up to 254 samples are spread over the plot's width, so sample 253 lands on the right edge.
    const int x = plot.left() + static_cast<int>(k * static_cast<std::size_t>(plot.width() - 1) / 253);
    const int y = plot.bottom() - frame_[k + 1] * (plot.height() - 1) / 255;
    line.append(QPoint(x, y));
  }
  painter.setPen(QPen(QColor(255, 0, 0), 2));
  // A single sample makes no line, so it is drawn as a point.
  if (line.size() == 1) painter.drawPoint(line.front());
  painter.drawPolyline(line.data(), static_cast<int>(line.size()));
}
