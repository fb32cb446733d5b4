// The main dialog's messages from the history's writer and for sweeps on a schedule: each is
// handed to its listener.
#include "app/MainDlg.h"

// The writer gave up (a full disk, a damaged file): said once, and the program goes on without
// the history.
LRESULT CMainDlg::OnHistoryFailed(WPARAM, LPARAM) {
  if (const std::optional<std::string> text = m_history.TakeFailure()) MessageBox(*text, nullptr, MB_ICONWARNING);
  return 0;
}

LRESULT CMainDlg::OnHistoryCommitted(WPARAM, LPARAM) {
  m_history.OnCommitted();
  return 0;
}

LRESULT CMainDlg::OnRepeatSweeps(WPARAM wParam, LPARAM lParam) {
  m_schedule.Repeat(wParam, lParam);
  return 0;
}
