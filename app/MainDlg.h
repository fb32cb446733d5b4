// The main dialog (template 102): the whole program's window and all of its state.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/AcquisitionEvents.h"
#include "app/HistoryListener.h"
#include "app/SensorRequestTarget.h"
#include "app/Sensors.h"
#include "app/Settings.h"
#include "display/CompareOverlay.h"
#include "display/PlotPointer.h"
#include "history/HistoryRecords.h"
#include "platform/drawing/RecordedDrawing.h"
#include "platform/window/Controls.h"
#include "platform/window/Dialog.h"
#include "platform/window/MessageMap.h"
#include "platform/window/PaintDC.h"
#include "res/ResourceIds.h"
#include "schedule/ScheduleListener.h"
#include "serial/PortSession.h"

// Sent (never posted) by the receive worker: wParam the byte count 1..255, lParam the address
// of the bytes, valid only during the call.
constexpr UINT WM_FRAME_RECEIVED = WM_USER + 1000;

// Posted by a receive worker whose port has gone (a hang-up, an unplugged adapter): wParam
// the worker's number, so that what a worker retired since posted is ignored.
constexpr UINT WM_PORT_GONE = WM_USER + 1001;
// Posted while a lost port waits for its device: something changed where it may come back.
constexpr UINT WM_PORT_DEVICE_CHANGED = WM_USER + 1002;

class StopSignalTarget;

// System-menu command of the About entry.
constexpr UINT IDM_ABOUTBOX = 0x0010;

using FrameRow = std::array<BYTE, kRowLength>;

class CMainDlg : public CDialog, public CompareOverlayTarget, public SensorRequestTarget {
 public:
  // Each group of members is defined in the file its comment names.

  // Construction, start-up, system menu, closing: app/MainDlgLifecycle.cpp.
  explicit CMainDlg(Settings settings, CWnd* pParent = nullptr);
  ~CMainDlg() override;
  BOOL OnInitDialog() override;
  void OnSysCommand(UINT nID, LPARAM lParam);
  HICON OnQueryDragIcon();
  void OnClose();
  BOOL OnEraseBkgnd(CDC* pDC);

  // Which handler takes which message: app/MainDlgMessageMap.cpp, with WindowProc.
  static const MessageMap<CMainDlg>& GetMessageMap();

  // Controls and data exchange: app/MainDlgControls.cpp.
  void DoDataExchange(CDataExchange* pDX) override;
  void OnContinue();
  void OnDisperse();
  void OnSensorEditChange();
  void OnSensorSelChange();
  // The sensor list (a drop-down combo box), which requests, the sweep and start-up select in.
  CComboBox* SensorList();

  // The data store: acquisition/DataStore.cpp.
  void ResetAll();
  void PrepareRequest();
  void OnClear();
  void UpdateCountLabel(unsigned sensor);

  // Frame intake: acquisition/FrameIntake.cpp.
  LRESULT OnFrameReceived(WPARAM wParam, LPARAM lParam);

  // Requests and the all-sensor sweep: acquisition/RequestSequencing.cpp.
  void RequestSensor(int sensor, UINT tick);
  void OnSensorButton(UINT id);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnAllSensor();
  void FinishSweep();
  bool AbandonRequests();
  bool RequestFrom(int port, int sensor, Trigger trigger) override;

  // Serial port and port settings: serial/PortOpening.cpp.
  void OpenPort(unsigned index, int baudRate);
  void OnSetComm();
  void OnPortToggle();

  // The configuration file: serial/ConfigFile.cpp.
  int ReadConfig();
  int WriteConfig();

  // A port whose device goes away, and reopening it when the device is back:
  // serial/PortLoss.cpp.
  LRESULT OnPortGone(WPARAM wParam, LPARAM lParam);
  LRESULT OnPortDeviceChanged(WPARAM wParam, LPARAM lParam);
  void OnPortRetryTimer();
  void OnSettingChange();

  // The messages of the history's writer and of sweeps on a schedule: app/MainDlgHistory.cpp.
  LRESULT OnHistoryFailed(WPARAM wParam, LPARAM lParam);
  LRESULT OnHistoryCommitted(WPARAM wParam, LPARAM lParam);
  LRESULT OnRepeatSweeps(WPARAM wParam, LPARAM lParam);

  // "Average" and its report: reports/AverageReport.cpp.
  void OnAverage();
  void WriteAverageReport();
  // "Save": reports/SingleFrameSave.cpp.
  void OnSave();
  // "Import file": reports/Import.cpp.
  void OnImportFile();

  // Plot geometry: display/PlotGeometry.cpp.
  void InitPlotArea();
  int PlotX(int position) const;
  int PlotY(int level) const;
  // The grid: display/Grid.cpp.
  void DrawGrid(CDC* pDC, std::int8_t step);
  void DrawGridOnto(CDC* pDC, std::int8_t step);
  // Traces: display/Traces.cpp.
  void DrawTrace(CDC* pDC, const BYTE* samples, BYTE count, COLORREF colour, BOOL dots);
  void DrawTraceTwoColour(CDC* pDC, const BYTE* samples, BYTE count, COLORREF even, COLORREF odd);
  // Painting: display/Painting.cpp.
  void OnPaint();
  // The views and "Compare": display/Views.cpp.
  struct ViewedFrame {
    int sensor;
    int samples;
  };
  ViewedFrame BeginView(const char* name);
  void DrawNormalView(CDC* pDC);
  void DrawCompareView(CDC* pDC);
  void DrawAverageView(CDC* pDC);
  void OnCompare();
  // The readout under the pointer and the two cursors: display/PlotPointer.cpp.
  void OnMouseMove(UINT nFlags, POINT point);
  void OnLButtonDown(UINT nFlags, POINT point);
  void OnMouseLeave();
  void OnClearCursors();
  BOOL MovePlotCursorByKey(const MSG* pMsg);
  void LiftPlotPointer();
  void ViewPainted(std::uint8_t mode);
  ShownTraces TracesOfView(std::uint8_t mode) const;
  void ShowPlotPointer();
  void MarkListingLine(int line);
  // A frame from the history over the compare view: display/CompareOverlayView.cpp.
  void ShowCompareOverlay(std::optional<CompareOverlay> overlay) override;
  void DrawCompareOverlay(CDC* pDC);

  // Control-bound members.
  CEdit m_editTotal;     // 1075 "Total"
  CStatic m_staticInfo;  // 1082, the hidden status line
  CEdit m_editData;      // 1035, the listing
  int m_nPaintMode;      // 0 "Continue" (lines), 1 "Disperse" (dots)
  std::string m_strData;
  int m_nEnd;
  int m_nStart;
  UINT m_nSquareSum;

  // What the command line chose for this dialog; the context menu may change the port options.
  // Before the port session, which opens ports by its names.
  Settings m_settings;

  // The data store. The two flags are shared with the receive worker.
  std::atomic<int> m_bFrameArrived{0};
  std::atomic<int> m_bAwaitingFrame{0};
  // When the latest request was sent (steady clock): input that came before it is no answer.
  std::atomic<std::chrono::steady_clock::rep> m_requestSentAt{0};
  // The serial port, its receive worker and their state (where the original kept the port
  // handle and the worker in globals). Declared after the two flags, which its worker reads,
  // so that it ends first.
  PortSession m_portSession{*this};
  std::array<std::string, kSensorCount> m_strCount;
  int m_nTimeoutTicks = 0;
  // Always a sensor number 0..29: only requests and the sensor list's handler set it, and the
  // handler refuses entries that name no sensor, so every row, count and sum index is valid.
  std::uint8_t m_nCurSensor = 0;
  std::array<BYTE, 512> m_rxFrame{};
  std::array<BYTE, kRowLength> m_traceBuf{};
  std::array<FrameRow, kSensorCount> m_curFrames{};
  std::array<FrameRow, kSensorCount> m_prevFrames{};
  std::array<std::uint8_t, kSensorCount> m_frameCount{};
  std::array<std::array<std::int32_t, kRowLength>, kSensorCount> m_sums{};
  std::array<FrameRow, kSensorCount> m_avgFrames{};
  std::uint32_t m_nRxLength = 0;
  std::uint8_t m_nSweepIndex = 0;
  std::uint8_t m_bSweepMode = 0;
  std::string m_strSweepLog;

  // Display modes: 0 normal, 1 compare, 2 average.
  std::uint8_t m_nDisplayMode = 0;
  std::uint8_t m_nSavedMode = 0;
  // Drawn over the compare view of its sensor; never stored with the frames.
  std::optional<CompareOverlay> m_compareOverlay;

  // Plot geometry.
  RECT m_rcPlot{};
  int m_nOriginX = 0;
  int m_nOriginY = 0;
  float m_fScaleX = 0.0f;
  float m_fScaleY = 0.0f;
  RecordedDrawing m_gridDrawing;  // the grid as DrawGrid draws it, for every later paint
  std::int8_t m_gridStep = 0;

  // The pointer over the plot, the cursors and the readout.
  PlotPointer m_plotPointer;

  // Port settings.
  int m_nPortIndex = 0;
  int m_nBaudRate = 0;

  HICON m_hIcon;

  // What asked for the next request (a key, a sweep step, the broker; a button otherwise).
  Trigger m_requestTrigger = Trigger::Button;
  // What acquisition does is told here, once, and heard by the listeners registered on it: the
  // schedule before the history, which commits what the others said of a sweep's end.
  AcquisitionEvents m_events;
  ScheduleListener m_schedule{*this, m_events};
  HistoryListener m_history{m_portSession, m_settings};
  // SIGINT, SIGTERM and SIGHUP end the dialog as its Cancel command does.
  std::unique_ptr<StopSignalTarget> m_pStopSignals;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
