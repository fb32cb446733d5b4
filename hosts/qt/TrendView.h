// The trend: a figure of every frame of the chosen sensors against time, drawn with QPainter
// from one minimum and maximum per pixel column. The wheel and +/- zoom about the pointer (or
// the middle), a drag and the arrow keys pan, Home shows everything again; a click on a point
// names its exchange.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QWidget>

#include "hosts/qt/TrendAxes.h"
#include "hosts/qt/trend/TrendSeries.h"

class TrendView final : public QWidget {
 public:
  explicit TrendView(QWidget* parent = nullptr);

  // Shows `series` (figure `figure` of each frame) over its whole time span.
  void SetSeries(TrendSeries series, Figure figure);
  const TrendSeries& Series() const { return series_; }
  // The time span shown, [from, to).
  std::int64_t FromNs() const { return fromNs_; }
  std::int64_t ToNs() const { return toNs_; }
  // Zooms by `factor` (below 1: in) keeping the time under `x` (a widget x) in place.
  void ZoomAt(double factor, int x);
  // Pans by `fraction` of the span shown (positive: later).
  void PanBy(double fraction);
  void ShowAll();
  // Called with the exchange of the point a click chose.
  void SetOnPicked(std::function<void(std::int64_t id)> picked) { picked_ = std::move(picked); }
  // The exchange of the point nearest `at` within a few pixels, or 0.
  std::int64_t PointAt(QPoint at) const;
  // The widget position of a point of the series; for the tests, which click on it.
  QPoint PositionOf(std::int64_t timeNs, double value) const;
  // What is shown, as CSV.
  std::string ShownCsv() const { return TrendCsv(series_, figure_, fromNs_, toNs_); }

  QSize sizeHint() const override { return {640, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRect PlotRect() const;
  void Columns();

  TrendSeries series_;
  Figure figure_ = Figure::SumOfSquares;
  std::int64_t firstNs_ = 0;  // the series' whole span
  std::int64_t lastNs_ = 0;
  std::int64_t fromNs_ = 0;  // what is shown
  std::int64_t toNs_ = 1;
  TrendScale scale_;  // from the columns of the last paint's span
  // Each sensor's columns for the span and width shown; remade when either changes.
  std::map<char, std::vector<TrendColumn>> columns_;
  std::int64_t columnsFrom_ = 0;
  std::int64_t columnsTo_ = 0;
  int columnsWidth_ = -1;
  std::function<void(std::int64_t)> picked_;
  QPoint dragFrom_;
  std::int64_t dragFromNs_ = 0;
  bool dragging_ = false;
  bool dragged_ = false;
};
