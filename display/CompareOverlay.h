// A frame from elsewhere (the history view) laid over the compare view of its sensor. It is
// drawn only: the stored frames, counts and sums stay as they are, and with no overlay the
// compare view draws exactly what it always drew.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct CompareOverlay {
  int sensor = 0;                   // 0..29
  std::vector<std::uint8_t> frame;  // the length byte first, as the history keeps it
};

// What a window that can show an overlay offers the hosts, and no more of itself.
class CompareOverlayTarget {
 public:
  // Shows `overlay` over the compare view of its sensor (which becomes the current one, as
  // choosing it in the sensor list makes it, without a request), or takes the overlay away.
  virtual void ShowCompareOverlay(std::optional<CompareOverlay> overlay) = 0;

 protected:
  ~CompareOverlayTarget() = default;
};
