#include "hosts/qt/TrendView.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

constexpr int kLeft = 72;  // room for the values
constexpr int kRight = 8;
constexpr int kTop = 8;
constexpr int kBottom = 22;  // room for the times
constexpr int kPickPixels = 5;
constexpr double kZoomStep = 1.25;
constexpr double kPanStep = 0.1;
// Less than a millisecond of span is not worth zooming into.
constexpr std::int64_t kShortestSpan = 1000000;

// One colour per sensor, in the order the series holds them.
const QColor kColours[] = {QColor(200, 0, 0), QColor(0, 110, 0), QColor(0, 0, 220), QColor(180, 100, 0),
                           QColor(150, 0, 150), QColor(0, 130, 140)};

QString TimeText(std::int64_t ns) {
  return QDateTime::fromMSecsSinceEpoch(ns / 1000000).toString("yyyy-MM-dd HH:mm:ss");
}

}  // namespace

TrendView::TrendView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(240, 120);
  setAutoFillBackground(false);
}

void TrendView::SetSeries(TrendSeries series, Figure figure) {
  series_ = std::move(series);
  figure_ = figure;
  const auto [first, last] = TimeSpanOf(series_);
  firstNs_ = first;
  lastNs_ = last;
  ShowAll();
}

void TrendView::ShowAll() {
  // The last point lies inside the span: [first, last + 1).
  fromNs_ = firstNs_;
  toNs_ = std::max(lastNs_ + 1, firstNs_ + kShortestSpan);
  columnsWidth_ = -1;
  update();
}

QRect TrendView::PlotRect() const {
  return QRect(kLeft, kTop, std::max(1, width() - kLeft - kRight), std::max(1, height() - kTop - kBottom));
}

void TrendView::Columns() {
  const QRect plot = PlotRect();
  if (columnsWidth_ == plot.width() && columnsFrom_ == fromNs_ && columnsTo_ == toNs_) return;
  columns_.clear();
  for (const auto& [sensor, points] : series_) columns_[sensor] = BinIntoColumns(points, fromNs_, toNs_, plot.width());
  columnsWidth_ = plot.width();
  columnsFrom_ = fromNs_;
  columnsTo_ = toNs_;
  UpdateValueRange();
}

void TrendView::UpdateValueRange() {
  bool any = false;
  for (const auto& [sensor, columns] : columns_) {
    for (const TrendColumn& column : columns) {
      if (column.count == 0) continue;
      low_ = any ? std::min(low_, column.min) : column.min;
      high_ = any ? std::max(high_, column.max) : column.max;
      any = true;
    }
  }
  if (!any) {
    low_ = 0;
    high_ = 1;
  }
  if (high_ - low_ < 1e-9) {
    low_ -= 1;
    high_ += 1;
  }
  const double margin = (high_ - low_) * 0.05;
  low_ -= margin;
  high_ += margin;
}

QPoint TrendView::PositionOf(std::int64_t timeNs, double value) const {
  const QRect plot = PlotRect();
  const int x = plot.left() + ColumnOf(timeNs, fromNs_, toNs_, plot.width());
  const int y = plot.bottom() - static_cast<int>(std::lround((value - low_) / (high_ - low_) * (plot.height() - 1)));
  return {x, y};
}

void TrendView::paintEvent(QPaintEvent*) {
  Columns();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QRect plot = PlotRect();
  painter.setPen(QColor(200, 200, 200));
  for (int i = 0; i <= 4; ++i) {
    const int y = plot.top() + (plot.height() - 1) * i / 4;
    painter.drawLine(plot.left(), y, plot.right(), y);
  }
  painter.setPen(Qt::black);
  painter.drawRect(plot.adjusted(0, 0, -1, -1));
  const QFontMetrics metrics = painter.fontMetrics();
  for (int i = 0; i <= 4; ++i) {
    const double value = high_ - (high_ - low_) * i / 4;
    const int y = plot.top() + (plot.height() - 1) * i / 4;
    painter.drawText(QRect(0, y - metrics.height() / 2, kLeft - 4, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(value, 'g', 7));
  }
  painter.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), kBottom - 2), Qt::AlignLeft | Qt::AlignTop,
                   TimeText(fromNs_));
  painter.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), kBottom - 2), Qt::AlignRight | Qt::AlignTop,
                   TimeText(toNs_));
  if (series_.empty()) {
    painter.drawText(plot, Qt::AlignCenter, "Choose sensors for the trend");
    return;
  }

  // Each column's minimum and maximum, joined to the next column's, per sensor.
  const double scale = (plot.height() - 1) / (high_ - low_);
  const auto yOf = [&](double value) { return plot.bottom() - static_cast<int>(std::lround((value - low_) * scale)); };
  std::size_t colour = 0;
  QVector<QPoint> line;
  for (const auto& [sensor, columns] : columns_) {
    painter.setPen(QPen(kColours[colour++ % std::size(kColours)], 1));
    line.clear();
    for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
      const TrendColumn& column = columns[static_cast<std::size_t>(x)];
      if (column.count == 0) continue;
      line.append(QPoint(plot.left() + x, yOf(column.min)));
      if (column.max != column.min) line.append(QPoint(plot.left() + x, yOf(column.max)));
    }
    if (line.size() == 1) painter.drawPoint(line.front());
    painter.drawPolyline(line.data(), static_cast<int>(line.size()));
    // Few enough points to see one by one: each gets a mark.
    if (line.size() < plot.width() / 8)
      for (const QPoint& point : line) painter.drawRect(point.x() - 2, point.y() - 2, 4, 4);
  }
}

std::int64_t TrendView::PointAt(QPoint at) const {
  const QRect plot = PlotRect();
  std::int64_t best = 0;
  int bestDistance = kPickPixels + 1;
  for (const auto& [sensor, columns] : columns_) {
    for (int dx = -kPickPixels; dx <= kPickPixels; ++dx) {
      const int x = at.x() - plot.left() + dx;
      if (x < 0 || x >= static_cast<int>(columns.size())) continue;
      const TrendColumn& column = columns[static_cast<std::size_t>(x)];
      if (column.count == 0) continue;
      for (const auto& [value, id] : {std::pair{column.min, column.minId}, std::pair{column.max, column.maxId}}) {
        const int y = plot.bottom() - static_cast<int>(std::lround((value - low_) / (high_ - low_) * (plot.height() - 1)));
        const int distance = std::max(std::abs(dx), std::abs(y - at.y()));
        if (distance < bestDistance) {
          bestDistance = distance;
          best = id;
        }
      }
    }
  }
  return best;
}

void TrendView::ZoomAt(double factor, int x) {
  const QRect plot = PlotRect();
  const long double span = static_cast<long double>(toNs_ - fromNs_);
  const long double anchorFraction = std::clamp((x - plot.left()) / static_cast<long double>(plot.width()), 0.0L, 1.0L);
  const long double anchor = fromNs_ + span * anchorFraction;
  const long double newSpan = std::max<long double>(span * factor, kShortestSpan);
  fromNs_ = static_cast<std::int64_t>(anchor - newSpan * anchorFraction);
  toNs_ = fromNs_ + static_cast<std::int64_t>(newSpan);
  update();
}

void TrendView::PanBy(double fraction) {
  const auto shift = static_cast<std::int64_t>(static_cast<long double>(toNs_ - fromNs_) * fraction);
  fromNs_ += shift;
  toNs_ += shift;
  update();
}

void TrendView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  ZoomAt(std::pow(kZoomStep, -steps), static_cast<int>(event->position().x()));
  event->accept();
}

void TrendView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  dragged_ = false;
  dragFrom_ = event->position().toPoint();
  dragFromNs_ = fromNs_;
}

void TrendView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const int dx = event->position().toPoint().x() - dragFrom_.x();
  if (std::abs(dx) < 3 && !dragged_) return;
  dragged_ = true;
  const std::int64_t span = toNs_ - fromNs_;
  fromNs_ = dragFromNs_ - static_cast<std::int64_t>(static_cast<long double>(span) * dx / PlotRect().width());
  toNs_ = fromNs_ + span;
  update();
}

void TrendView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  if (dragged_) return;
  Columns();
  const std::int64_t id = PointAt(event->position().toPoint());
  if (id != 0 && picked_) picked_(id);
}

void TrendView::keyPressEvent(QKeyEvent* event) {
  const int middle = PlotRect().center().x();
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomAt(1 / kZoomStep, middle);
      break;
    case Qt::Key_Minus:
      ZoomAt(kZoomStep, middle);
      break;
    case Qt::Key_Left:
      PanBy(-kPanStep);
      break;
    case Qt::Key_Right:
      PanBy(kPanStep);
      break;
    case Qt::Key_Home:
      ShowAll();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}
