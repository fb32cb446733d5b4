// Real key events under real keyboard layouts, on an X server of the tests' own: the keys
// request by the key's place or the layout's letter, shortcuts stay shortcuts, and typing into
// the combo boxes stays text.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/Sensors.h"
#include "qt/RealX.h"

namespace {

// The sensors the device was asked for, in order.
std::vector<int> Requested(const SimDevice& device) {
  std::vector<int> sensors;
  for (const SentFrame& sent : device.Sent()) sensors.push_back(sent.sensor);
  return sensors;
}

// Waits until the device has answered `count` requests and the window has stored the last.
bool AnsweredRequests(const CMainDlg& dlg, const SimDevice& device, std::size_t count) {
  return QTest::qWaitFor([&] { return device.Sent().size() >= count && FramesStored(dlg) >= static_cast<int>(count); },
                         kWait);
}

void FocusAndWait(QWidget* widget) {
  widget->setFocus(Qt::OtherFocusReason);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }, kWait));
}

TEST_F(RealX, ADigitKeyRequestsByItsPlaceAndALetterByTheLayoutsLetter) {
  SimDevice& device = StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(HostWindowOf(dlg).Widget()));
    FocusAndWait(ControlWidget(dlg, IDC_DATA));
    struct Row {
      const char* layout;
      QStringList keys;  // xdotool's arguments
      int sensor;
      const char* what;
    };
    const Row rows[] = {
        {"fr", {"key", "underscore"}, 8, "French: the top-row key of 8, unshifted ('_')"},
        {"fr", {"key", "agrave"}, 0, "French: the top-row key of 0, unshifted ('à')"},
        {"us", {"keydown", "Shift_L", "key", "8", "keyup", "Shift_L"}, 8, "US: Shift+8 ('*'), let go before Shift"},
        {"de", {"keydown", "Shift_L", "key", "8", "keyup", "Shift_L"}, 8, "German: Shift+8 ('(')"},
        {"fr", {"key", "a"}, 10, "French: the key the layout marks A (US Q)"},
        {"de", {"key", "t"}, 29, "German: T"},
    };
    std::vector<int> expected;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      SetLayout(row.layout);
      Xdotool(row.keys);
      expected.push_back(row.sensor);
      ASSERT_TRUE(AnsweredRequests(dlg, device, expected.size())) << "nothing requested";
      EXPECT_EQ(Requested(device), expected);
      EXPECT_EQ(dlg.m_nCurSensor, row.sensor);
    }
  });
}

TEST_F(RealX, CtrlCInTheListingCopiesAndRequestsNothing) {
  SimDevice& device = StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(HostWindowOf(dlg).Widget()));
    QTest::mouseClick(ControlWidget(dlg, SensorButtonId(5)), Qt::LeftButton);
    ASSERT_TRUE(AnsweredRequests(dlg, device, 1));
    const std::string listing = Text(dlg, IDC_DATA);
    ASSERT_FALSE(listing.empty());

    auto* data = qobject_cast<QPlainTextEdit*>(ControlWidget(dlg, IDC_DATA));
    QApplication::clipboard()->clear();
    // xdotool lets go of Ctrl before the letter, as people often do.
    Xdotool(ClickArgs(data) + QStringList{"key", "ctrl+a", "key", "ctrl+c"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::clipboard()->text().isEmpty(); }, kWait))
        << "nothing copied";
    EXPECT_EQ(QApplication::clipboard()->text().trimmed(),
              QString::fromStdString(listing).replace("\r\n", "\n").trimmed())
        << "the whole listing is copied";
    EXPECT_EQ(Text(dlg, IDC_DATA), listing) << "the listing stays";

    // A key that does request comes after the shortcuts' events: once it is answered, any
    // request the shortcuts made would be there before it.
    Xdotool({"key", "7"});
    ASSERT_TRUE(AnsweredRequests(dlg, device, 2));
    EXPECT_EQ(Requested(device), (std::vector<int>{5, 7})) << "Ctrl+A and Ctrl+C requested sensors";
  });
}

TEST_F(RealX, TextPastedIntoTheSensorListNamesNoSensorUntilAnEntryIsChosen) {
  SimDevice& device = StartDevice(1);
  int noSensorBoxes = 0;
  ExpectBoxes("\"sensor 3\" names no sensor, so the frame has no file to go to.", noSensorBoxes);
  RunMainDialog([&](CMainDlg& dlg) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(HostWindowOf(dlg).Widget()));
    QTest::mouseClick(ControlWidget(dlg, SensorButtonId(5)), Qt::LeftButton);
    ASSERT_TRUE(AnsweredRequests(dlg, device, 1));
    auto* list = qobject_cast<QComboBox*>(ControlWidget(dlg, IDC_SENSOR_LIST));
    QWidget* save = ControlWidget(dlg, IDC_SAVE);

    // Each step starts once the click into the list has taken the focus there, so that what
    // follows is seen after it.
    const auto ListHasTheFocus = [] { return ControlIdOf(QApplication::focusWidget()) == IDC_SENSOR_LIST; };
    const auto clickIntoList = [&] {
      Xdotool(ClickArgs(list->lineEdit()));
      ASSERT_TRUE(QTest::qWaitFor([&] { return ListHasTheFocus(); }, kWait));
    };

    // Pasted, then "Save" clicked: the list loses the focus with the text as pasted.
    QApplication::clipboard()->setText("sensor 3");
    clickIntoList();
    Xdotool(QStringList{"key", "ctrl+a", "key", "ctrl+v"} + ClickArgs(save));
    ASSERT_TRUE(QTest::qWaitFor([&] { return noSensorBoxes == 1; }, kWait)) << "no box for the text";
    EXPECT_EQ(list->currentText(), "sensor 3");
    EXPECT_EQ(dlg.m_nCurSensor, 5);
    EXPECT_FALSE(ReadWorkFile("sensor3.txt")) << "a file for a text that names no sensor";

    // Pasted in capitals, then Tab.
    QApplication::clipboard()->setText("SENSOR 3");
    clickIntoList();
    Xdotool({"key", "ctrl+a", "key", "ctrl+v", "key", "Tab"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ListHasTheFocus(); }, kWait));
    host_.Pump();
    EXPECT_EQ(list->currentText(), "SENSOR 3");
    EXPECT_EQ(dlg.m_nCurSensor, 5) << "typed text chose an entry";

    // The arrow keys choose entries, as a click in the list does.
    clickIntoList();
    Xdotool({"key", "Down"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_nCurSensor == 6; }, kWait)) << "Down chose no entry";
    EXPECT_EQ(list->currentText(), "SENSOR 6");
    EXPECT_EQ(Requested(device), std::vector<int>{5}) << "the shortcuts or the list requested sensors";
  });
}

TEST_F(RealX, APortNameTypedInLowerCaseKeepsThePreviousPort) {
  SimDevice& first = StartDevice(1);
  StartDevice(4);
  RunMainDialog([&](CMainDlg& dlg) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(HostWindowOf(dlg).Widget()));
    bool answered = false;
    Poll([&] {
      QWidget* portDialog = VisibleWindowTitled("Set Baudrate");
      if (!portDialog || !portDialog->isActiveWindow()) return false;
      auto* port = ControlIn<QComboBox>(portDialog, IDC_PORT_LIST);
      auto* ok = ControlIn<QPushButton>(portDialog, IDOK);
      if (!port || !ok) {
        ADD_FAILURE() << "\"Set Baudrate\" lacks its port list or its OK button";
        portDialog->close();
        return true;
      }
      // Typed, then OK clicked: the box loses the focus with the text as typed. (xdotool's
      // "type" takes every argument after it.)
      Xdotool(ClickArgs(port->lineEdit()) + QStringList{"key", "ctrl+a", "type", "com4"});
      Xdotool(ClickArgs(ok));
      answered = true;
      return true;
    });
    // Should the click miss, the dialog is closed, so that the test ends.
    QElapsedTimer sinceAnswer;
    Poll([&] {
      if (!answered) return false;
      if (!sinceAnswer.isValid()) sinceAnswer.start();
      if (sinceAnswer.elapsed() < kWait) return false;
      if (QWidget* portDialog = VisibleWindowTitled("Set Baudrate")) {
        ADD_FAILURE() << "OK did not close \"Set Baudrate\"";
        portDialog->close();
      }
      return true;
    });
    QTest::mouseClick(ControlWidget(dlg, IDC_SET_COMM), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !VisibleWindowTitled("Set Baudrate"); }, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, IDC_BAUDRATE) == "57600"; }, kWait))
        << "the port was not reopened";
    EXPECT_EQ(dlg.m_nPortIndex, 0) << "com4 is not a port name";
    EXPECT_EQ(Text(dlg, IDC_COM), "1");

    QTest::mouseClick(ControlWidget(dlg, SensorButtonId(2)), Qt::LeftButton);
    ASSERT_TRUE(AnsweredRequests(dlg, first, 1)) << "COM1 is not open again";
  });
}

}  // namespace
