// The main dialog's readout under the pointer and its two cursors: the mouse over the plot,
// a click (cursor A) and a shift-click (cursor B), the arrow keys that move a cursor, "Clear
// cursors", and what a paint leaves for them. The views' own drawing is never changed: the
// readout and the cursors lie over it (display/PlotOverlay.cpp) and read what it drew.
#include "display/PlotPointer.h"

#include <algorithm>

#include "app/MainDlg.h"
#include "display/AverageLevel.h"

namespace {

constexpr COLORREF kCursorA = RGB(255, 255, 0);
constexpr COLORREF kCursorB = RGB(0, 255, 255);

bool Inside(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The listing's mark is to be set again, whichever line it is for.
constexpr int kMarkAgain = -2;

int SampleCount(const ShownTraces& shown) { return shown.empty() ? 0 : static_cast<int>(shown.front().levels.size()); }

}  // namespace

std::vector<std::string> PlotReadoutOf(const CWnd& window) {
  const auto* dialog = dynamic_cast<const CMainDlg*>(&window);
  return dialog ? dialog->m_plotPointer.lines : std::vector<std::string>();
}

void CMainDlg::OnMouseMove(UINT, POINT point) {
  PlotPointer& p = m_plotPointer;
  if (!Inside(m_rcPlot, point)) {
    OnMouseLeave();
    return;
  }
  p.pointer = point;
  const int sample = SampleNearest(point.x, m_nOriginX, m_fScaleX, SampleCount(p.shown));
  if (sample >= 0) p.cursors.ChooseNearer(sample);
  ShowPlotPointer();
}

// A click on the plot sets cursor A, with Shift cursor B, at the sample nearest to it; the
// plot takes the keyboard from the controls, so that the arrow keys then move the cursor.
void CMainDlg::OnLButtonDown(UINT nFlags, POINT point) {
  PlotPointer& p = m_plotPointer;
  if (!Inside(m_rcPlot, point)) return;
  SetFocus();
  p.pointer = point;
  const int sample = SampleNearest(point.x, m_nOriginX, m_fScaleX, SampleCount(p.shown));
  if (sample >= 0) p.cursors.Set((nFlags & MK_SHIFT) ? CursorName::B : CursorName::A, sample);
  ShowPlotPointer();
}

void CMainDlg::OnMouseLeave() {
  if (!m_plotPointer.pointer) return;
  m_plotPointer.pointer.reset();
  ShowPlotPointer();
}

void CMainDlg::OnClearCursors() {
  m_plotPointer.cursors.Clear();
  ShowPlotPointer();
}

// Left and right move the active cursor by one sample, unless an edit box or the sensor
// list has the keyboard (there they move the caret). A key that moves a cursor goes no
// further; these keys never name a sensor.
BOOL CMainDlg::MovePlotCursorByKey(const MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN || (pMsg->wParam != VK_LEFT && pMsg->wParam != VK_RIGHT)) return FALSE;
  const CWnd* focus = GetFocus();
  const ControlTemplate* focused = focus ? focus->GetControlTemplate() : nullptr;
  if (focused && (focused->kind == ControlKind::Edit || focused->kind == ControlKind::ComboBox)) return FALSE;
  const int delta = pMsg->wParam == VK_LEFT ? -1 : 1;
  if (!m_plotPointer.cursors.MoveActive(delta, SampleCount(m_plotPointer.shown))) return FALSE;
  ShowPlotPointer();
  return TRUE;
}

// The paint is about to draw the views: the overlay's pixels go, so that the paint draws on
// the picture alone, and it waits until the paint has drawn.
void CMainDlg::LiftPlotPointer() {
  m_plotPointer.painting = true;
  m_plotPointer.overlay.Lift(*this);
}

// The paint has drawn the view `mode`: the readout reads what it drew from now on, and the
// overlay goes back over the new picture.
void CMainDlg::ViewPainted(std::uint8_t mode) {
  PlotPointer& p = m_plotPointer;
  p.painting = false;
  p.shown = TracesOfView(mode);
  p.cursors.Limit(SampleCount(p.shown));
  // A normal view has written the listing anew: a line marked before is marked again. While
  // nothing was marked the listing is left alone, as the views leave it.
  if (p.markedLine >= 0) p.markedLine = kMarkAgain;
  ShowPlotPointer();
}

// The traces the view `mode` has just drawn for the current sensor, as its drawing took them
// (the view draws none while its warning is due, or in a paint style other than the two).
ShownTraces CMainDlg::TracesOfView(std::uint8_t mode) const {
  const int s = m_nCurSensor;
  const int n = std::min<int>(m_curFrames[s][0], kRowLength - 1);
  if (n == 0 || (m_nPaintMode != 0 && m_nPaintMode != 1)) return {};
  auto samples = [n](const FrameRow& row) { return std::vector<BYTE>(row.begin() + 1, row.begin() + 1 + n); };
  switch (mode) {
    case 0:
      return {{"Latest", samples(m_curFrames[s])}};
    case 1:
      if (m_frameCount[s] < 2) return {};
      return {{"Latest", samples(m_curFrames[s])}, {"Previous", samples(m_prevFrames[s])}};
    case 2: {
      if (m_frameCount[s] == 0) return {};
      std::vector<BYTE> levels(static_cast<std::size_t>(n));
      for (int k = 1; k <= n; ++k)
        levels[static_cast<std::size_t>(k - 1)] = AverageLevel(m_sums[s][k], m_frameCount[s]);
      return {{"Average", std::move(levels)}};
    }
    default:
      return {};
  }
}

// Brings the readout, the listing's mark and the overlay up to date with the pointer, the
// cursors and the traces shown.
void CMainDlg::ShowPlotPointer() {
  PlotPointer& p = m_plotPointer;
  const int sample = p.pointer ? SampleNearest(p.pointer->x, m_nOriginX, m_fScaleX, SampleCount(p.shown)) : -1;
  p.lines = p.pointer ? ReadoutLines(p.shown, sample, p.cursors) : std::vector<std::string>();
  MarkListingLine(p.lines.empty() ? -1 : sample);
  if (p.painting) return;

  OverlayPicture picture;
  picture.plot = m_rcPlot;
  if (!p.shown.empty()) {
    if (const auto a = p.cursors.At(CursorName::A)) picture.cursors.push_back({PlotX(*a), 'A', kCursorA});
    if (const auto b = p.cursors.At(CursorName::B)) picture.cursors.push_back({PlotX(*b), 'B', kCursorB});
  }
  picture.lines = p.lines;
  if (p.pointer) picture.pointer = *p.pointer;
  if (picture.cursors.empty() && picture.lines.empty())
    p.overlay.Lift(*this);
  else
    p.overlay.Lay(*this, picture);
}

// Marks line `line` of the listing (the line of the sample under the pointer) and brings it
// into view; -1 takes the mark away. A line the listing does not have is not marked.
void CMainDlg::MarkListingLine(int line) {
  PlotPointer& p = m_plotPointer;
  if (line == p.markedLine) return;
  const bool hadMark = p.markedLine != -1;
  p.markedLine = line;
  const int start = line >= 0 ? m_editData.LineIndex(line) : -1;
  const int length = start >= 0 ? m_editData.LineLength(start) : 0;
  if (length > 0)
    m_editData.SetSel(start, start + length);
  else if (hadMark)
    m_editData.SetSel(-1, 0);
}
