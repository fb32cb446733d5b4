/*
 * Copies the pixels of a rectangle, clipped to the surface, into one flat buffer and can later
 * write them back to the same place on a surface.
 */
#include "platform/drawing/SurfacePatch.h"

#include <algorithm>

SurfacePatch::SurfacePatch(const Surface& surface, const RECT& area)
    : area_(Intersect(area, {0, 0, surface.Width(), surface.Height()})) {
  if (IsEmpty(area_)) return;
  // Rows are stored one after another, each width pixels long; PutBack steps through the buffer by
  // that width.
  pixels_.reserve(static_cast<std::size_t>(area_.right - area_.left) *
                  static_cast<std::size_t>(area_.bottom - area_.top));
  for (int y = area_.top; y < area_.bottom; ++y)
    pixels_.insert(pixels_.end(), surface.Row(y) + area_.left, surface.Row(y) + area_.right);
}

void SurfacePatch::PutBack(Surface& surface) const {
  if (IsEmpty(area_)) return;
  const auto width = static_cast<std::size_t>(area_.right - area_.left);
  auto row = pixels_.begin();
  for (int y = area_.top; y < area_.bottom; ++y, row += static_cast<std::ptrdiff_t>(width))
    std::copy(row, row + static_cast<std::ptrdiff_t>(width), surface.Row(y) + area_.left);
}
