// A rectangle of a surface's pixels kept aside, to be put back later: what something drawn
// over the painted picture for a while covers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/drawing/Surface.h"

class SurfacePatch {
 public:
  // Keeps the pixels of `area` that lie on the surface.
  SurfacePatch(const Surface& surface, const RECT& area);

  const RECT& Area() const { return area_; }
  // Writes the kept pixels back where they were.
  void PutBack(Surface& surface) const;

 private:
  RECT area_;
  std::vector<std::uint32_t> pixels_;
};
