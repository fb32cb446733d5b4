/*
 * Draws cursor lines and a readout box straight onto the window's surface, outside the paint
 * cycle. Before each piece is drawn, Lay saves the pixels it will cover as a patch. Lift puts
 * those patches back. Lay always lifts first, so at most one picture is on the surface at a time.
 */
#include "display/PlotOverlay.h"

#include <algorithm>

#include "display/Readout.h"
#include "platform/drawing/BitmapFont.h"
#include "platform/drawing/SelectedObject.h"
#include "platform/window/PaintDC.h"
#include "platform/window/Wnd.h"

namespace {

constexpr int kBoxMargin = 4;
constexpr COLORREF kBoxBackground = RGB(40, 40, 40);
constexpr COLORREF kBoxEdge = RGB(160, 160, 160);
constexpr COLORREF kBoxText = RGB(255, 255, 255);

void DrawCursor(CWnd& window, const RECT& plot, const OverlayPicture::Cursor& cursor) {
  // The line over the plot's rows, and its letter beside its top.
  const RECT area{cursor.x, plot.top, cursor.x + 2 + kGlyphWidth, plot.bottom};
  CClientDC dc(&window, area);
  CPen pen(PS_SOLID, 1, cursor.colour);
  const SelectedObject selectedPen(dc, pen);
  dc.MoveTo(cursor.x, plot.top);
  dc.LineTo(cursor.x, plot.bottom);
  dc.SetBkColor(RGB(0, 0, 0));
  dc.SetTextColor(cursor.colour);
  dc.TextOut(cursor.x + 2, plot.top, std::string(1, cursor.label));
}

void DrawBox(CWnd& window, const RECT& box, const std::vector<std::string>& lines) {
  CClientDC dc(&window, box);
  CBrush background(kBoxBackground);
  CPen edge(PS_SOLID, 1, kBoxEdge);
  const SelectedObject selectedBrush(dc, background);
  const SelectedObject selectedPen(dc, edge);
  dc.Rectangle(box.left, box.top, box.right, box.bottom);
  dc.SetBkColor(kBoxBackground);
  dc.SetTextColor(kBoxText);
  int y = box.top + kBoxMargin;
  for (const std::string& line : lines) {
    dc.TextOut(box.left + kBoxMargin, y, line);
    y += kGlyphHeight;
  }
}

}  // namespace

// For the lines "ab" and "abcd", the box is 4 glyphs wide plus 8 pixels and 2 glyphs high plus 8
// pixels.
SIZE ReadoutBoxSize(const std::vector<std::string>& lines) {
  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  return {static_cast<int>(widest) * kGlyphWidth + 2 * kBoxMargin,
          static_cast<int>(lines.size()) * kGlyphHeight + 2 * kBoxMargin};
}

void PlotOverlay::Lift(CWnd& window) {
  Surface& surface = *window.GetSurface();
  HostWindow* host = window.GetHostWindow();
  // Patches are put back newest first, so where they overlap, the oldest patch, which holds the
  // original pixels, lands last.
  for (auto patch = patches_.rbegin(); patch != patches_.rend(); ++patch) {
    patch->PutBack(surface);
    // The host is told of each restored area, skipping empty ones.
    if (host && !IsEmpty(patch->Area())) host->SurfacePainted(patch->Area());
  }
  patches_.clear();
}

void PlotOverlay::Lay(CWnd& window, const OverlayPicture& picture) {
  Lift(window);
  const Surface& surface = *window.GetSurface();
  for (const OverlayPicture::Cursor& cursor : picture.cursors) {
    patches_.emplace_back(surface, RECT{cursor.x, picture.plot.top, cursor.x + 2 + kGlyphWidth, picture.plot.bottom});
    DrawCursor(window, picture.plot, cursor);
  }
  if (!picture.lines.empty()) {
    // The box's place comes from the pointer, its size and the plot rectangle; it is saved before
    // drawing like the cursors.
    const RECT box = ReadoutBox(picture.pointer, ReadoutBoxSize(picture.lines), picture.plot);
    patches_.emplace_back(surface, box);
    DrawBox(window, box, picture.lines);
  }
}
