/*
 * Draws a TrendSeries as one minimum/maximum pair per pixel column and turns wheel, drag, key and
 * click input into the shown span [fromNs_, toNs_). A change to the span only stores it and calls
 * update. paintEvent then calls Columns, which rebins every sensor only when the span or plot
 * width differs from the last binning, and derives the y scale from those columns. A click reuses
 * the same columns through PointAt, so picking sees exactly what is drawn. SetSeries resets the
 * span to the whole series.
 */
#include "hosts/qt/TrendView.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "hosts/qt/TrendAxes.h"

namespace {

// A click picks a point at most this many pixels away, measured as the larger of the horizontal
// and vertical distances.
constexpr int kPickPixels = 5;
// One wheel notch or one +/- press scales the span by this factor; dividing by it zooms in.
constexpr double kZoomStep = 1.25;
// The arrow keys move the span by a tenth of its width.
constexpr double kPanStep = 0.1;
// Less than a millisecond of span is not worth zooming into.
constexpr std::int64_t kShortestSpan = 1000000;

// One colour per sensor, in the order the series holds them.
const QColor kColours[] = {QColor(200, 0, 0),   QColor(0, 110, 0),   QColor(0, 0, 220),
                           QColor(180, 100, 0), QColor(150, 0, 150), QColor(0, 130, 140)};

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
  // Example: a single point at t=5 gives first=last=5, so the span would be only 1 ns; it is
  // widened to [5, 1000005). ColumnOf divides by the span, so this also keeps the span above zero.
  toNs_ = std::max(lastNs_ + 1, firstNs_ + kShortestSpan);
  // Forces the next paint to rebin even when the span and width come out as before, since the
  // series itself may be new.
  columnsWidth_ = -1;
  update();
}

QRect TrendView::PlotRect() const { return TrendPlotRect(size()); }

void TrendView::Columns() {
  const QRect plot = PlotRect();
  // Rebinning is skipped when the width and span are unchanged; series_ is not compared, which is
  // why SetSeries goes through ShowAll.
  if (columnsWidth_ == plot.width() && columnsFrom_ == fromNs_ && columnsTo_ == toNs_) return;
  columns_.clear();
  for (const auto& [sensor, points] : series_) columns_[sensor] = BinIntoColumns(points, fromNs_, toNs_, plot.width());
  columnsWidth_ = plot.width();
  columnsFrom_ = fromNs_;
  columnsTo_ = toNs_;
  // The scale is derived from the columns, so it fits the values in the shown span rather than the
  // whole series.
  scale_ = ScaleOf(columns_);
}

QPoint TrendView::PositionOf(std::int64_t timeNs, double value) const {
  const QRect plot = PlotRect();
  // Uses the same ColumnOf as the binning, so x lands on the column the point was binned into;
  // scale_ and the span are those of the last Columns call, so the result is only meaningful after
  // a paint.
  const int x = plot.left() + ColumnOf(timeNs, fromNs_, toNs_, plot.width());
  return {x, scale_.YOf(value, plot)};
}

void TrendView::paintEvent(QPaintEvent*) {
  Columns();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QRect plot = PlotRect();
  DrawTrendAxes(painter, plot, scale_, fromNs_, toNs_);
  if (series_.empty()) {
    painter.drawText(plot, Qt::AlignCenter, "Choose sensors for the trend");
    return;
  }

  // Each column's minimum and maximum, joined to the next column's, per sensor.
  std::size_t colour = 0;
  QVector<QPoint> line;
  for (const auto& [sensor, columns] : columns_) {
    // Colours repeat after six sensors; the map's key order decides which sensor gets which
    // colour.
    painter.setPen(QPen(kColours[colour++ % std::size(kColours)], 1));
    line.clear();
    for (int x = 0; x < static_cast<int>(columns.size()); ++x) {
      const TrendColumn& column = columns[static_cast<std::size_t>(x)];
      // Empty columns add no vertex, so a gap in the data is bridged by a straight segment rather
      // than broken.
      if (column.count == 0) continue;
      line.append(QPoint(plot.left() + x, scale_.YOf(column.min, plot)));
      if (column.max != column.min) line.append(QPoint(plot.left() + x, scale_.YOf(column.max, plot)));
    }
    // A single vertex is drawn as a point explicitly, because a polyline needs two vertices to
    // draw a segment.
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
  // Starting one past the limit means only points within kPickPixels are accepted; 0 is returned
  // when none is.
  int bestDistance = kPickPixels + 1;
  for (const auto& [sensor, columns] : columns_) {
    for (int dx = -kPickPixels; dx <= kPickPixels; ++dx) {
      const int x = at.x() - plot.left() + dx;
      if (x < 0 || x >= static_cast<int>(columns.size())) continue;
      const TrendColumn& column = columns[static_cast<std::size_t>(x)];
      if (column.count == 0) continue;
      // Only each column's min and max carry ids, so only those two points in a column can be
      // picked.
      for (const auto& [value, id] : {std::pair{column.min, column.minId}, std::pair{column.max, column.maxId}}) {
        // A tie keeps the first point found, so the earlier sensor in map order wins, and within a
        // sensor the leftmost column wins.
        const int distance = std::max(std::abs(dx), std::abs(scale_.YOf(value, plot) - at.y()));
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
  // The pointer's fraction across the plot, clamped so that a pointer over the axes anchors at an
  // edge.
  const long double anchorFraction = std::clamp((x - plot.left()) / static_cast<long double>(plot.width()), 0.0L, 1.0L);
  const long double anchor = fromNs_ + span * anchorFraction;
  // Zooming in stops at a 1 ms span; this code sets no limit on zooming out.
  const long double newSpan = std::max<long double>(span * factor, kShortestSpan);
  // Keeps the anchor at the same fraction. Example: a 100 ms span, the pointer at 0.25 and a
  // factor of 0.8 give anchor = from+25 ms and a new span of 80 ms, so the new from is anchor-20
  // ms and the anchor stays a quarter of the way in.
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
  // 120 units is one notch; partial deltas below a notch round to 0 and are dropped, not
  // accumulated.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  // Scrolling up gives positive steps and a factor below 1, which zooms in.
  ZoomAt(std::pow(kZoomStep, -steps), static_cast<int>(event->position().x()));
  event->accept();
}

void TrendView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  dragged_ = false;
  dragFrom_ = event->position().toPoint();
  // The drag is measured from the span at press time, not step by step, so rounding does not build
  // up over a long drag.
  dragFromNs_ = fromNs_;
}

void TrendView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const int dx = event->position().toPoint().x() - dragFrom_.x();
  // Moves under 3 pixels still count as a click; once a drag has started, it continues even back
  // within 3 pixels.
  if (std::abs(dx) < 3 && !dragged_) return;
  dragged_ = true;
  const std::int64_t span = toNs_ - fromNs_;
  // Dragging right moves the span earlier, so the drawing follows the pointer.
  fromNs_ = dragFromNs_ - static_cast<std::int64_t>(static_cast<long double>(span) * dx / PlotRect().width());
  toNs_ = fromNs_ + span;
  update();
}

void TrendView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  if (dragged_) return;
  // A click can come before any paint at the current span, so the columns are brought up to date
  // before picking.
  Columns();
  const std::int64_t id = PointAt(event->position().toPoint());
  // Id 0 means nothing was near enough, and the callback is never called with it.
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
      // Other keys go to QWidget unaccepted, so they can still reach the parent.
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}
