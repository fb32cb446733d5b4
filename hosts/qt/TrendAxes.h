// The trend's axes: the room they take around the plot, the scale of values up the plot, and
// their drawing (a grid of quarters, the values at its lines, the times at both ends).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <QRect>

#include "hosts/qt/trend/TrendSeries.h"

class QPainter;

// The values shown, bottom to top.
struct TrendScale {
  double low = 0;
  double high = 1;

  // The widget y of `value` in `plot`.
  int YOf(double value, const QRect& plot) const;
};

// The range of every sensor's columns, 5% wider on each side; 0..1 when there is nothing, and
// a flat series gets 1 above and below.
TrendScale ScaleOf(const std::map<char, std::vector<TrendColumn>>& columns);

// Where the plot lies in a widget of `size`, the axes' room left around it.
QRect TrendPlotRect(QSize size);

// Draws the grid, the frame, the values at the grid's lines and the times from and to.
void DrawTrendAxes(QPainter& painter, const QRect& plot, const TrendScale& scale, std::int64_t fromNs,
                   std::int64_t toNs);
