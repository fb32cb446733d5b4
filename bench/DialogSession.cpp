#include "DialogSession.h"

#include <fstream>

DialogSession::DialogSession() : DialogRig(clock_) {
  // Port COM1 (which fails to open: one box at start-up) and the range Start 0, End 250, so
  // that the normal view sums squares over 250 positions as it does on a bench.
  std::ofstream(dir_.Path() / "config.ini", std::ios::binary) << "1;115200;0;250;";
}

void DeliverFrame(CMainDlg& dlg, const BYTE* bytes, WPARAM count) {
  dlg.m_bAwaitingFrame = 1;
  dlg.m_bFrameArrived = 1;
  dlg.SendMessage(WM_FRAME_RECEIVED, count, reinterpret_cast<LPARAM>(bytes));
}
