// Whether a complete sweep's frames are all still in the history.
//
// A complete sweep asks sensor 0, then each next sensor once its frame came, and ends after
// sensor T or at the first one that stays silent; its file holds one block per frame, in that
// order. So its frames, in the order they were stored, are of sensors 0, 1, 2, ... with none
// missing, and there is at least one (a sweep whose sensor 0 is silent is `no-answer`, not
// `complete`). Rows taken from the front or the middle (by an older program's limit, which
// cut by row ids) break that run, and the file can no longer be given back.
#pragma once

#include <optional>
#include <string>

#include "history/HistoryQueries.h"

// Why the frames of complete sweep `sweep` are not all there, or nullopt when they are.
std::optional<std::string> SweepRowsMissing(std::int64_t sweep, const SweepFrames& frames);
