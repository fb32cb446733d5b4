/*
 * Lays out and draws the trend's axes: TrendPlotRect insets the plot by fixed margins, ScaleOf
 * spans the extremes of every counted column, and YOf and DrawTrendAxes both map values into that
 * rectangle, top for high and bottom for low.
 */
#include "hosts/qt/TrendAxes.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QPainter>

namespace {

constexpr int kLeft = 72;  // room for the values
constexpr int kRight = 8;
constexpr int kTop = 8;
constexpr int kBottom = 22;  // room for the times
constexpr int kGridLines = 4;

QString TimeText(std::int64_t ns) {
  return QDateTime::fromMSecsSinceEpoch(ns / 1000000).toString("yyyy-MM-dd HH:mm:ss");
}

}  // namespace

int TrendScale::YOf(double value, const QRect& plot) const {
  // Worked example: plot top 8 and height 101 (bottom 108), low 0 and high 10 give 10 pixels per
  // unit, so value 5 lands at 108 - 50 = 58 and value 10 at the top, 8.
  const double pixelsPerUnit = (plot.height() - 1) / (high - low);
  return plot.bottom() - static_cast<int>(std::lround((value - low) * pixelsPerUnit));
}

TrendScale ScaleOf(const std::map<char, std::vector<TrendColumn>>& columns) {
  TrendScale scale;
  bool any = false;
  for (const auto& [sensor, sensorColumns] : columns) {
    for (const TrendColumn& column : sensorColumns) {
      if (column.count == 0) continue;
      scale.low = any ? std::min(scale.low, column.min) : column.min;
      scale.high = any ? std::max(scale.high, column.max) : column.max;
      any = true;
    }
  }
  if (!any) {
    scale.low = 0;
    scale.high = 1;
  }
  // A near-flat range is widened by 1 each way, so YOf never divides by zero.
  if (scale.high - scale.low < 1e-9) {
    scale.low -= 1;
    scale.high += 1;
  }
  // Example: 10..20 becomes 9.5..20.5.
  const double margin = (scale.high - scale.low) * 0.05;
  scale.low -= margin;
  scale.high += margin;
  return scale;
}

QRect TrendPlotRect(QSize size) {
  // Each side is at least 1 pixel, so a widget smaller than the margins still yields a plot.
  return QRect(kLeft, kTop, std::max(1, size.width() - kLeft - kRight), std::max(1, size.height() - kTop - kBottom));
}

void DrawTrendAxes(QPainter& painter, const QRect& plot, const TrendScale& scale, std::int64_t fromNs,
                   std::int64_t toNs) {
  painter.setPen(QColor(200, 200, 200));
  for (int i = 0; i <= kGridLines; ++i) {
    // With top 8 and height 101, the five lines fall at 8, 33, 58, 83 and 108, from top to bottom.
    const int y = plot.top() + (plot.height() - 1) * i / kGridLines;
    painter.drawLine(plot.left(), y, plot.right(), y);
  }
  painter.setPen(Qt::black);
  painter.drawRect(plot.adjusted(0, 0, -1, -1));
  const QFontMetrics metrics = painter.fontMetrics();
  for (int i = 0; i <= kGridLines; ++i) {
    const double value = scale.high - (scale.high - scale.low) * i / kGridLines;
    const int y = plot.top() + (plot.height() - 1) * i / kGridLines;
    painter.drawText(QRect(0, y - metrics.height() / 2, kLeft - 4, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(value, 'g', 7));
  }
  const QRect times(plot.left(), plot.bottom() + 2, plot.width(), kBottom - 2);
  painter.drawText(times, Qt::AlignLeft | Qt::AlignTop, TimeText(fromNs));
  painter.drawText(times, Qt::AlignRight | Qt::AlignTop, TimeText(toNs));
}
