/*
 * Draws lines, rectangles, text and icons onto a Surface for CDC, and every write passes through
 * the clip fixed at construction. Single pixels go through Plot, areas go through the surface's
 * Fill, and LineTo writes whole clipped row spans itself. Selected pens and brushes are borrowed
 * pointers; the context only reads their width and colour.
 */
#include "platform/drawing/DeviceContext.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/drawing/BitmapFont.h"

namespace {

// What every fresh context has selected.
CPen blackPen(PS_SOLID, 1, RGB(0, 0, 0));
// These are namespace-scope objects, so the pointers a fresh context starts with stay valid while
// the program runs.
CBrush whiteBrush(RGB(255, 255, 255));

}  // namespace

// The clip is cut to the surface once here, which lets Plot and LineTo index surface rows without
// checking the surface bounds again.
CDC::CDC(Surface& surface, const RECT& clip)
    : surface_(surface),
      clip_(Intersect(clip, {0, 0, surface.Width(), surface.Height()})),
      pen_(&blackPen),
      brush_(&whiteBrush) {}

void CDC::FillSolidRect(const RECT& rect, COLORREF colour) { surface_.Fill(Intersect(rect, clip_), colour); }

CPen* CDC::SelectObject(CPen* pen) { return std::exchange(pen_, pen); }

CBrush* CDC::SelectObject(CBrush* brush) { return std::exchange(brush_, brush); }

COLORREF CDC::SetBkColor(COLORREF colour) { return std::exchange(background_, colour); }

COLORREF CDC::SetTextColor(COLORREF colour) { return std::exchange(text_, colour); }

void CDC::Plot(int x, int y, std::uint32_t pixel) {
  // The clip lies inside the surface, so a pixel inside it can be written directly.
  if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom) surface_.Row(y)[x] = pixel;
}

POINT CDC::MoveTo(int x, int y) { return std::exchange(position_, POINT{x, y}); }

BOOL CDC::LineTo(int x, int y) {
  // Bresenham from the current position; the end point itself is not drawn. Each point covers
  // width x width pixels, written straight into the surface's rows inside the clip.
  const int width = pen_->Width();
  const std::uint32_t pixel = PixelOf(pen_->Colour());
  int px = position_.x, py = position_.y;
  const int dx = std::abs(x - px), dy = -std::abs(y - py);
  const int sx = px < x ? 1 : -1, sy = py < y ? 1 : -1;
  // From (0,0) to (3,1): dx is 3, dy is -1 and error starts at 2. The loop paints (0,0), (1,0) and
  // (2,1), then stops on reaching (3,1) without painting it.
  int error = dx + dy;
  while (px != x || py != y) {
    for (int oy = py; oy < py + width; ++oy) {
      if (oy < clip_.top || oy >= clip_.bottom) continue;
      std::uint32_t* row = surface_.Row(oy);
      // The column range is cut to the clip, so a wide pen near an edge writes only the part of
      // each square that lies inside.
      for (int ox = std::max(px, clip_.left); ox < std::min(px + width, clip_.right); ++ox) row[ox] = pixel;
    }
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      px += sx;
    }
    if (twice <= dx) {
      error += dx;
      py += sy;
    }
  }
  position_ = {x, y};
  return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  if (left >= right || top >= bottom) return FALSE;
  // The fill also covers the edge pixels, which are then painted over in the pen's colour, one
  // pixel wide whatever the pen's width.
  FillSolidRect({left, top, right, bottom}, brush_->Colour());
  const std::uint32_t edge = PixelOf(pen_->Colour());
  for (int x = left; x < right; ++x) {
    Plot(x, top, edge);
    Plot(x, bottom - 1, edge);
  }
  for (int y = top; y < bottom; ++y) {
    Plot(left, y, edge);
    Plot(right - 1, y, edge);
  }
  return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
  Plot(x, y, PixelOf(colour));
  return colour;
}

BOOL CDC::TextOut(int x, int y, const std::string& text) {
  const std::uint32_t ink = PixelOf(text_);
  int left = x;
  for (unsigned char c : text) {
    // Each cell is filled with the background first, so the text is opaque. For "ab" at (0,0),
    // columns 0..7 and then 8..15 are cleared before their ink is plotted.
    FillSolidRect({left, y, left + kGlyphWidth, y + kGlyphHeight}, background_);
    for (int row = 0; row < kGlyphHeight; ++row) {
      const std::uint8_t bits = GlyphRow(c, row);
      for (int column = 0; column < kGlyphWidth; ++column)
        if (bits & (0x80 >> column)) Plot(left + column, y + row, ink);
    }
    left += kGlyphWidth;
  }
  return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON icon) {
  if (!icon || icon->images.empty()) return FALSE;
  // Only the first image is drawn, which by Icon's rule is the largest, and it is not scaled.
  const IconImage& image = icon->images.front();
  for (int row = 0; row < image.height; ++row) {
    for (int column = 0; column < image.width; ++column) {
      const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(row * image.width + column)];
      // Pixels with alpha below 0x80 are skipped and the rest are drawn with alpha forced to 0xFF,
      // so nothing is blended.
      if ((pixel >> 24) < 0x80) continue;  // transparent
      Plot(x + column, y + row, pixel | 0xFF000000u);
    }
  }
  return TRUE;
}
