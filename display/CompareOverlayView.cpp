// A frame from the history laid over the compare view of its sensor, in its own colour.
#include <algorithm>
#include <array>

#include "app/MainDlg.h"

namespace {

constexpr COLORREF kOverlayColour = RGB(0, 0, 255);

}  // namespace

void CMainDlg::ShowCompareOverlay(std::optional<CompareOverlay> overlay) {
  if (overlay && !IsSensorNumber(overlay->sensor)) overlay.reset();
  m_compareOverlay = std::move(overlay);
  if (!m_compareOverlay) {
    InvalidateRect(&m_rcPlot, TRUE);
    return;
  }
  // Its sensor becomes the current one as a choice in the sensor list makes it (no request),
  // then the compare view is drawn.
  SensorList()->SetCurSel(m_compareOverlay->sensor);
  OnSensorSelChange();
  OnCompare();
}

void CMainDlg::DrawCompareOverlay(CDC* pDC) {
  const std::vector<std::uint8_t>& frame = m_compareOverlay->frame;
  if (frame.empty()) return;
  // Its own length, as the views count one: at most the 254 samples of a row.
  const std::size_t n = std::min({static_cast<std::size_t>(frame[0]), std::size_t{kRowLength - 1}, frame.size() - 1});
  std::array<BYTE, kRowLength> samples{};
  std::copy_n(frame.begin() + 1, n, samples.begin());
  if (m_nPaintMode == 0 || m_nPaintMode == 1)
    DrawTrace(pDC, samples.data(), static_cast<BYTE>(n), kOverlayColour, m_nPaintMode == 1);
}
