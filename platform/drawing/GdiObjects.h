// Pens and brushes a drawing context draws with.
#pragma once

#include "platform/process/Types.h"

constexpr int PS_SOLID = 0;

class CPen {
 public:
  // Every pen is solid: PS_SOLID is the only style drawn.
  CPen(int /*style*/, int width, COLORREF colour) : width_(width < 1 ? 1 : width), colour_(colour) {}
  int Width() const { return width_; }
  COLORREF Colour() const { return colour_; }

 private:
  int width_;
  COLORREF colour_;
};

class CBrush {
 public:
  explicit CBrush(COLORREF colour) : colour_(colour) {}
  COLORREF Colour() const { return colour_; }

 private:
  COLORREF colour_;
};
