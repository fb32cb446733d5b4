// Reading and writing "config.ini".
#include "serial/ConfigFile.h"

#include "app/FileMessages.h"
#include "app/MainDlg.h"
#include "platform/files/Files.h"

int CMainDlg::ReadConfig() {
  ConfigFieldSplitter splitter;
  if (!ReadRegularFile(kConfigFileName, [&](std::string_view piece) { return splitter.Take(piece); })) return 0;
  const auto& fields = splitter.Fields();
  SetDlgItemText(IDC_COM, fields[0]);
  SetDlgItemText(IDC_BAUDRATE, fields[1]);
  m_nStart = TextToNumber(fields[2]);
  m_nEnd = TextToNumber(fields[3]);
  m_nPortIndex = TextToNumber(fields[0]);
  m_nBaudRate = TextToNumber(fields[1]);
  if (m_nPortIndex != 0) m_nPortIndex -= 1;
  return 1;
}

std::string NoConfigFileText() {
  const auto read = ReadRegularFile(kConfigFileName, [](std::string_view) { return false; });
  std::string text = "Don't open config file!";
  if (!read) text += "\n" + std::string(kConfigFileName) + ": " + read.error().text;
  return text;
}

int CMainDlg::WriteConfig() {
  UpdateData(TRUE);
  std::array<std::string, 4> fields;
  const int ids[] = {IDC_COM, IDC_BAUDRATE, IDC_START, IDC_END};
  for (std::size_t i = 0; i < fields.size(); ++i) GetDlgItemText(ids[i], fields[i]);
  // A port and rate that opened stay, though the boxes were emptied because the device is away
  // at this moment: the next start opens it again once it is back.
  if (const auto& kept = m_portSession.Kept()) {
    fields[0] = std::to_string(kept->com.Number());
    fields[1] = std::to_string(kept->baudRate);
  }
  std::string text;
  for (const std::string& field : fields) text += field + ";";
  // The file goes to its name in the current directory; the path built from the directory is
  // only what a box quotes.
  const auto directory = CurrentDirectory();
  if (const auto written = WriteWholeFile(kConfigFileName, text); !written) {
    MessageBox(CannotWriteText(directory ? PathIn(*directory, kConfigFileName) : kConfigFileName, written.error().text),
               nullptr, MB_ICONWARNING);
    return 0;
  }
  return 1;
}
