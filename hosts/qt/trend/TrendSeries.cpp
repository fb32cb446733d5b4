/*
 * Builds and reads a TrendSeries. ReadTrend walks the selected frames once and appends each
 * frame's figure to its sensor's vector. TimeSpanOf takes the series' bounds from the ends of each
 * vector, and TrendCsv writes the points within a span. Both of these rely on each vector being in
 * time order, as the TrendSeries type requires; ReadTrend keeps the order in which ForEachFrame
 * passes the frames.
 */
#include "hosts/qt/trend/TrendSeries.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "vocabulary/TimeText.h"

bool ReadTrend(HistoryPages& pages, const ExchangeFilter& selection, Figure figure, TrendSeries& series) {
  // Cleared first, so points from an earlier read never mix with the new ones.
  series.clear();
  return pages.ForEachFrame(
      selection, [&](std::int64_t id, std::int64_t requestedNs, char sensor, std::span<const std::uint8_t> frame) {
        series[sensor].push_back({requestedNs, id, FigureValue(FiguresOf(frame), figure)});
        return true;
      });
}

std::pair<std::int64_t, std::int64_t> TimeSpanOf(const TrendSeries& series) {
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  for (const auto& [sensor, points] : series) {
    // Empty vectors are skipped; when every vector is empty, first stays above last, and the check
    // below turns that into {0, 0}.
    if (points.empty()) continue;
    first = std::min(first, points.front().timeNs);
    // Only the front and back of each vector are read, so the result is right only when the points
    // are in time order.
    last = std::max(last, points.back().timeNs);
  }
  if (first > last) return {0, 0};
  return {first, last};
}

std::string TrendCsv(const TrendSeries& series, Figure figure, std::int64_t fromNs, std::int64_t toNs) {
  std::string column = FigureName(figure);
  // Example: "Sum of squares" becomes the column name sum_of_squares.
  for (char& c : column) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string csv = "requested_utc,id,sensor," + column + "\r\n";
  const auto byTime = [](const TrendPoint& point, std::int64_t t) { return point.timeNs < t; };
  for (const auto& [sensor, points] : series) {
    // The same half-open [from, to) search as the binning, so the CSV holds exactly the points the
    // trend bins for that span.
    const auto first = std::lower_bound(points.begin(), points.end(), fromNs, byTime);
    const auto last = std::lower_bound(first, points.end(), toNs, byTime);
    for (auto point = first; point != last; ++point) {
      // The shortest text that reads back as the same number.
      char value[32];
      // 32 bytes are enough for any double written in this shortest form.
      const auto written = std::to_chars(value, value + sizeof value, point->value);
      csv += UtcText(point->timeNs) + ',' + std::to_string(point->id) + ',' + sensor + ',' +
             std::string(value, written.ptr) + "\r\n";
    }
  }
  return csv;
}
