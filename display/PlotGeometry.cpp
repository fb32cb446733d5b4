// The plot rectangle inside the "Wave display" group box, and the sample-to-pixel scales.
#include "display/PlotGeometry.h"

#include <bit>

#include "app/MainDlg.h"

namespace {

const float kPositionScale = std::bit_cast<float>(0x3B83126Fu);  // 0.004000000189989805
const float kLevelScale = std::bit_cast<float>(0x3B800000u);     // 1 / 256

constexpr int kPlotInset = 15;

}  // namespace

// The width is widened to double so the product is exact before the single rounding to float.
float PositionScale(int width) { return static_cast<float>(static_cast<double>(width) * kPositionScale); }

float LevelScale(int height) { return static_cast<float>(static_cast<double>(height) * kLevelScale); }

void CMainDlg::InitPlotArea() {
  // The group box's screen rectangle is turned into client coordinates, then shrunk by the inset
  // on every side.
  GetDlgItem(IDC_WAVE_DISPLAY)->GetWindowRect(&m_rcPlot);
  ScreenToClient(&m_rcPlot);
  m_rcPlot.left += kPlotInset;
  m_rcPlot.top += kPlotInset;
  m_rcPlot.right -= kPlotInset;
  m_rcPlot.bottom -= kPlotInset;
  // The origin is the bottom-left corner, because PlotY subtracts the level from it, so higher
  // levels go up.
  m_nOriginX = m_rcPlot.left;
  m_nOriginY = m_rcPlot.bottom;
  const int width = m_rcPlot.right - m_rcPlot.left;
  const int height = m_rcPlot.bottom - m_rcPlot.top;
  m_fScaleX = PositionScale(width);
  m_fScaleY = LevelScale(height);
}

// The products are formed exactly and truncated toward zero, never rounded.
int PositionX(int originX, float scaleX, int position) {
  return originX + static_cast<int>(static_cast<double>(position) * static_cast<double>(scaleX));
}

int CMainDlg::PlotX(int position) const { return PositionX(m_nOriginX, m_fScaleX, position); }

int CMainDlg::PlotY(int level) const {
  // For a plot 512 pixels high, the scale is 2.0, so level 100 lands 200 pixels above m_nOriginY.
  return m_nOriginY - static_cast<int>(static_cast<double>(level) * static_cast<double>(m_fScaleY));
}
