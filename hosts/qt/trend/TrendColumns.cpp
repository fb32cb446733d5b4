#include "hosts/qt/trend/TrendColumns.h"

#include <algorithm>

namespace {

// Times in nanoseconds times columns need more than 64 bits; g++ has 128.
__extension__ typedef __int128 Wide;

}  // namespace

int ColumnOf(std::int64_t t, std::int64_t fromNs, std::int64_t toNs, int columns) {
  // Spans of years in nanoseconds times a few thousand columns overflow 64 bits.
  const Wide scaled = static_cast<Wide>(t - fromNs) * columns;
  const auto span = static_cast<Wide>(toNs - fromNs);
  const Wide column = scaled >= 0 ? scaled / span : -((-scaled + span - 1) / span);
  return static_cast<int>(column);
}

std::vector<TrendColumn> BinIntoColumns(std::span<const TrendPoint> points, std::int64_t fromNs, std::int64_t toNs,
                                        int columns) {
  std::vector<TrendColumn> bins(static_cast<std::size_t>(std::max(columns, 0)));
  if (columns <= 0 || toNs <= fromNs) return bins;
  const auto byTime = [](const TrendPoint& point, std::int64_t t) { return point.timeNs < t; };
  const auto first = std::lower_bound(points.begin(), points.end(), fromNs, byTime);
  const auto last = std::lower_bound(first, points.end(), toNs, byTime);
  // The points are in time order, so the columns are walked once beside them: each column
  // ends where ColumnOf would start the next, worked out exactly in 128 bits.
  const auto span = static_cast<Wide>(toNs - fromNs);
  auto point = first;
  for (int column = 0; column < columns && point != last; ++column) {
    // The first t with floor((t - from) * columns / span) > column.
    const Wide next = static_cast<Wide>(column + 1) * span;
    const std::int64_t end = fromNs + static_cast<std::int64_t>((next + columns - 1) / columns);
    TrendColumn& bin = bins[static_cast<std::size_t>(column)];
    for (; point != last && point->timeNs < end; ++point) {
      if (bin.count == 0) {
        bin.min = bin.max = point->value;
        bin.minId = bin.maxId = point->id;
      } else if (point->value < bin.min) {
        bin.min = point->value;
        bin.minId = point->id;
      } else if (point->value > bin.max) {
        bin.max = point->value;
        bin.maxId = point->id;
      }
      ++bin.count;
    }
  }
  return bins;
}
