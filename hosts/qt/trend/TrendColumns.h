// The trend's points reduced to one minimum and one maximum per pixel column, so that a
// million points draw as quickly as a thousand.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct TrendPoint {
  std::int64_t timeNs = 0;  // when it was requested
  std::int64_t id = 0;      // the exchange's
  double value = 0;
};

struct TrendColumn {
  int count = 0;  // points in the column; 0: nothing to draw there
  double min = 0;
  double max = 0;
  std::int64_t minId = 0;  // the exchange of the smallest value (the first one, on a tie)
  std::int64_t maxId = 0;  // the exchange of the largest value (the first one, on a tie)
};

// `points` in time order; the span [fromNs, toNs) laid over `columns` columns of equal width.
// Point t goes to column floor((t - fromNs) * columns / (toNs - fromNs)); points outside the
// span are left out. Only the points inside the span are visited.
std::vector<TrendColumn> BinIntoColumns(std::span<const TrendPoint> points, std::int64_t fromNs, std::int64_t toNs,
                                        int columns);

// The column time t falls in, which may lie outside 0..columns-1.
int ColumnOf(std::int64_t t, std::int64_t fromNs, std::int64_t toNs, int columns);
