/*
 * Keeps the lab's command-line configuration in one function-local static, which ConfigureLab
 * replaces and each LabSession reads when it is built, so the configuration must be set before a
 * session exists. A session starts the lab only when options were given. It wires the state hook
 * to the caller's Show and the request hook to RequestAsAClick, which turns a broker request into
 * a button click on the main dialog. A lab that fails to start is shown as a not-connected state
 * carrying the error text.
 */
#include "hosts/LabSession.h"

#include "app/MainDlg.h"
#include "app/Sensors.h"
#include "history/HistoryRecords.h"
#include "platform/window/WinApp.h"

namespace {

struct LabConfiguration {
  std::optional<LabOptions> options;
  std::string historyPath;
  Lab::Tuning tuning;
};

LabConfiguration& Configuration() {
  static LabConfiguration configuration;
  return configuration;
}

}  // namespace

void ConfigureLab(std::optional<LabOptions> options, std::string historyPath, Lab::Tuning tuning) {
  Configuration() = LabConfiguration{std::move(options), std::move(historyPath), tuning};
}

LabSession::LabSession(Show show) {
  const LabConfiguration& configuration = Configuration();
  if (!configuration.options) return;
  Lab::Hooks hooks;
  hooks.stateChanged = show;
  hooks.request = RequestAsAClick;
  std::string error;
  lab_ = Lab::Start(*configuration.options, configuration.historyPath, std::move(hooks), &error, configuration.tuning);
  if (!lab_ && show) show(LabState{false, error, 0});
}

LabSession::~LabSession() = default;

bool RequestAsAClick(const LabRequest& request) {
  CWinApp* app = AfxGetApp();
  auto* dialog = app ? dynamic_cast<CMainDlg*>(app->m_pMainWnd) : nullptr;
  if (!dialog || dialog->m_hWnd == kNoWindow) return false;
  // Request ports count from 1 and m_nPortIndex from 0: port 3 matches index 2.
  if (request.port != dialog->m_nPortIndex + 1) return false;
  // A sensor's request is recorded with the trigger `mqtt`; the requests of a sweep the broker
  // started are the sweep's, as those of a sweep started by a click.
  if (request.sensor >= 0) dialog->m_requestTrigger = Trigger::Mqtt;
  const int id = request.sensor < 0 ? IDC_ALL_SENSOR : SensorButtonId(request.sensor);
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED));
  return true;
}

std::string LabStateText(const LabState& state) {
  return state.connected ? "connected" : "not connected: " + state.reason;
}

std::string LabDroppedText(std::int64_t exchanges) {
  return std::to_string(exchanges) + " exchanges dropped unsent: the history's limit";
}
