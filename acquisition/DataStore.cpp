// Clearing and relabelling the data store.
#include "app/MainDlg.h"
#include "platform/process/Format.h"

// Clears every sensor's rows, counts and sums and the receive state, then sets each count label to
// " 0". Zeroing m_bAwaitingFrame drops any pending request, so a late answer is not stored.
void CMainDlg::ResetAll() {
  m_nRxLength = 0;
  std::fill_n(m_rxFrame.begin(), kRowLength, BYTE{0});
  m_traceBuf.fill(0);
  m_frameCount.fill(0);
  m_bAwaitingFrame = 0;
  for (int s = 0; s < kSensorCount; ++s) {
    m_curFrames[s].fill(0);
    m_prevFrames[s].fill(0);
    m_avgFrames[s].fill(0);
    m_sums[s].fill(0);
  }
  for (std::string& label : m_strCount) label = " 0";
  UpdateData(FALSE);
}

// Only the receive length, the trace buffer and the listing are cleared for a new request; stored
// rows, counts and sums stay.
void CMainDlg::PrepareRequest() {
  m_nRxLength = 0;
  m_traceBuf.fill(0);
  m_strData.clear();
}

void CMainDlg::OnClear() {
  ResetAll();
  InvalidateRect(&m_rcPlot, TRUE);
}

// Only the low byte of `sensor` is kept, so 256 becomes 0. With "%2d", a count of 7 shows as " 7".
void CMainDlg::UpdateCountLabel(unsigned sensor) {
  const unsigned s = sensor & 0xFF;
  if (!IsSensorNumber(static_cast<int>(s))) return;
  m_strCount[s] = Format("%2d", static_cast<int>(m_frameCount[s]));
}
