// "Save": the last frame received, written to the file of the sensor the list shows.
#include "app/FileMessages.h"
#include "app/MainDlg.h"
#include "platform/files/Files.h"
#include "platform/process/Format.h"
#include "reports/SampleList.h"

namespace {

// "sensor0.txt".."sensorT.txt" for the 30 entries "SENSOR 0".."SENSOR T", compared exactly;
// empty for any other text.
std::string FileNameFor(const std::string& listText) {
  for (int s = 0; s < kSensorCount; ++s)
    if (listText == Format("SENSOR %c", SensorChar(s))) return Format("sensor%c.txt", SensorChar(s));
  return {};
}

}  // namespace

void CMainDlg::OnSave() {
  // The file goes to its name in the current directory, however deep that lies; the path built
  // from the directory is only what a box quotes.
  const auto directory = CurrentDirectory();

  std::string listText;
  GetDlgItemText(IDC_SENSOR_LIST, listText);
  if (listText.empty()) {
    MessageBox("没有选择传感器,不能保存数据");
    return;
  }
  const std::string fileName = FileNameFor(listText);
  if (m_nRxLength == 0) {
    MessageBox("Do not receiving data, cann't save data!");
    return;
  }
  if (fileName.empty()) {
    MessageBox("\"" + listText + "\" names no sensor, so the frame has no file to go to.", nullptr, MB_ICONWARNING);
    return;
  }

  const int n = m_rxFrame[0];
  std::string text = Format("receive data length is: %3d\r\n", n);
  AppendSampleList(text, m_rxFrame.data(), n);
  MakeUpper(text);
  if (const auto written = WriteWholeFile(fileName, text); !written)
    MessageBox(CannotWriteText(directory ? PathIn(*directory, fileName) : fileName, written.error().text), nullptr,
               MB_ICONWARNING);
}
