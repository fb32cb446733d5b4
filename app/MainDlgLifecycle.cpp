// The main dialog's construction, start-up, system menu and closing.
#include <algorithm>

#include "app/AboutDlg.h"
#include "app/MainDlg.h"
#include "platform/window/Runtime.h"
#include "platform/window/StopSignals.h"
#include "platform/window/WinApp.h"
#include "serial/ConfigFile.h"

// m_nPaintMode is -1 here and is set to 0 in OnInitDialog before the first UpdateData(FALSE).
CMainDlg::CMainDlg(Settings settings, CWnd* pParent)
    : CDialog(IDD_MAIN_DIALOG, pParent),
      m_nPaintMode(-1),
      m_nEnd(0),
      m_nStart(0),
      m_nSquareSum(0),
      m_settings(std::move(settings)),
      m_hIcon(AfxLoadIcon(IDR_MAINFRAME)) {
  // The history is registered after the schedule, so it hears every event after the schedule does.
  m_events.Listen(m_schedule);
  m_events.Listen(m_history);
}

// The port session ends with the dialog: its worker reads this dialog's flags and its watch
// posts to this window. The history ends first, within its bound.
CMainDlg::~CMainDlg() { m_events.Ending(); }

BOOL CMainDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
    const std::string strAboutMenu = AfxLoadString(IDS_ABOUTBOX);
    if (!strAboutMenu.empty()) {
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
  }

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  m_nPaintMode = 0;
  UpdateData(FALSE);

  SensorList()->SetCurSel(0);

  InitPlotArea();

  // A 0 from ReadConfig shows the no-config text. A port index and baud rate that are both 0 count
  // as a bad file. Only otherwise is the port opened.
  if (ReadConfig() == 0)
    MessageBox(NoConfigFileText());
  else if (m_nPortIndex == 0 && m_nBaudRate == 0)
    MessageBox("Config file error, cann't config serial port!");
  else
    OpenPort(static_cast<unsigned>(m_nPortIndex), m_nBaudRate);

  // This runs after OpenPort, so the store starts empty and no request is pending, whatever the
  // opening did.
  ResetAll();

  m_bSweepMode = 0;
  m_nDisplayMode = 0;
  m_rxFrame.fill(0);

  MessageQueue& queue = Runtime::Current().Queue();
  // A stop signal posts the same WM_COMMAND as the Cancel button, so the dialog closes by its
  // usual path.
  m_pStopSignals =
      std::make_unique<StopSignalTarget>(queue, MSG{m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0});
  // A history that cannot be kept only brings a warning; the dialog still starts.
  if (const std::string failure = m_history.Start(queue, m_hWnd); !failure.empty())
    MessageBox(failure, nullptr, MB_ICONWARNING);
  return TRUE;
}

void CMainDlg::OnSysCommand(UINT nID, LPARAM) {
  // The low four bits are masked off before the comparison, so 0x0013 matches IDM_ABOUTBOX
  // (0x0010).
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else {
    Default();
  }
}

HICON CMainDlg::OnQueryDragIcon() { return m_hIcon; }

void CMainDlg::OnClose() {
  // The configuration is written before the default close handling runs.
  WriteConfig();
  Default();
}

BOOL CMainDlg::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
