// The trend's data: a figure of every stored frame of the chosen sensors against its request
// time, and the CSV of what the trend shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "history/HistoryPages.h"
#include "hosts/qt/trend/FrameFigures.h"
#include "hosts/qt/trend/TrendColumns.h"

// Each chosen sensor's points, in time order.
using TrendSeries = std::map<char, std::vector<TrendPoint>>;

// The figure `figure` of every frame `selection` takes, by sensor. False when the history
// could not be read (what was read is kept).
bool ReadTrend(HistoryPages& pages, const ExchangeFilter& selection, Figure figure, TrendSeries& series);

// The earliest and latest time of all points; {0, 0} when there are none.
std::pair<std::int64_t, std::int64_t> TimeSpanOf(const TrendSeries& series);

// The points within [fromNs, toNs) as CSV (RFC 4180, `\r\n`), oldest first, sensor by sensor
// in the series' order: `requested_utc,id,sensor,FIGURE` with the figure's name in lower case
// and `_` for spaces; times as the history's export writes them.
std::string TrendCsv(const TrendSeries& series, Figure figure, std::int64_t fromNs, std::int64_t toNs);
