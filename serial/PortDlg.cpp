/*
 * Exchanges the text of the port and rate combo boxes with m_strPort and m_strBaud, and selects a
 * fixed entry in each box when the dialog opens.
 */
#include "serial/PortDlg.h"

#include "platform/window/Controls.h"
#include "platform/window/DataExchange.h"

void CPortDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_CBString(pDX, IDC_PORT_LIST, m_strPort);
  DDX_CBString(pDX, IDC_BAUD_LIST, m_strBaud);
}

// Always opens on "COM1" and "57600", whatever is in use.
BOOL CPortDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  static_cast<CComboBox*>(GetDlgItem(IDC_PORT_LIST))->SetCurSel(0);
  static_cast<CComboBox*>(GetDlgItem(IDC_BAUD_LIST))->SetCurSel(4);
  return TRUE;
}
