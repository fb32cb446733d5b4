// The window as a person works it, on Qt's offscreen platform: see WindowFixture.h.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/MainDlg.h"
#include "app/Sensors.h"
#include "platform/drawing/PngFile.h"
#include "platform/process/Format.h"
#include "platform/serial/SerialPortNames.h"
#include "platform/window/DialogUnits.h"
#include "platform/window/WinApp.h"
#include "qt/WindowFixture.h"
#include "res/ResourceLookup.h"
#include "serial/PortOptions.h"

namespace {

// Maps a template control kind to the Qt widget class its widget must have. A check box passes for
// any QAbstractButton, so a push or radio button would also pass. Static text and icons both
// expect a QLabel. An edit expects a QPlainTextEdit when it has the Multiline style and a
// QLineEdit otherwise.
bool IsWidgetFor(const QWidget* widget, const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::PushButton:
      return qobject_cast<const QPushButton*>(widget);
    case ControlKind::RadioButton:
      return qobject_cast<const QRadioButton*>(widget);
    case ControlKind::CheckBox:
      return qobject_cast<const QAbstractButton*>(widget);
    case ControlKind::GroupBox:
      return qobject_cast<const QGroupBox*>(widget);
    case ControlKind::StaticText:
    case ControlKind::Icon:
      return qobject_cast<const QLabel*>(widget);
    case ControlKind::Edit:
      return control.Has(ControlStyle::Multiline) ? qobject_cast<const QPlainTextEdit*>(widget) != nullptr
                                                  : qobject_cast<const QLineEdit*>(widget) != nullptr;
    case ControlKind::ComboBox:
      return qobject_cast<const QComboBox*>(widget);
  }
  // Reached only for a kind value that none of the cases above name.
  return false;
}

// The texts start-up and the first paint put in place of the template's.
std::map<int, std::string> StartUpTexts() {
  // Keyed by control id. A control missing from this map is expected to show its template text, as
  // the check at the end of the start-up test does.
  std::map<int, std::string> texts = {
      {IDC_MODE_LABEL, "Normal display"},
      {IDC_STATUS, "AVERAGE->CNT:0,Select SensorNO:0"},
      {IDC_SENSOR_LIST, "SENSOR 0"},
      {IDC_DATA, ""},
      {IDC_COM, "1"},
      {IDC_BAUDRATE, "115200"},
      {IDC_TOTAL, ""},
      {IDC_START, "0"},
      {IDC_END, "250"},
      {IDC_SQUARE_SUM, "0"},
  };
  // Overwrites or adds the count label of every one of the kSensorCount sensors, so each count
  // starts at " 0".
  for (int s = 0; s < kSensorCount; ++s) texts[CountLabelId(s)] = " 0";
  return texts;
}

// The listing the normal view writes for a frame.
std::string Listing(const std::vector<std::uint8_t>& frame) {
  std::string text;
  // frame[0] is the number of samples, and sample k sits at frame[1 + k]. Each sample becomes a
  // four-digit index, ":0X", two upper-case hex digits and CRLF. So {3, 0x10, 0xF0, 0x7F} gives
  // "0000:0X10\r\n0001:0XF0\r\n0002:0X7F\r\n". The frame must hold at least its length byte.
  for (int k = 0; k < frame[0]; ++k) text += Format("%04d:0X%02X", k, frame[1 + k]) + "\r\n";
  return text;
}

// Masks off the alpha byte, so only a pixel whose red, green and blue are exactly FF, 00, 00
// counts as red.
bool IsRed(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000; }

TEST_F(Window, StartUpBuildsEveryControlOfTheMainTemplate) {
  // Starts a simulated device on port 1, so the port that start-up opens has something behind it.
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QtWindow& window = HostWindowOf(dlg);
    QWidget* top = window.Widget();
    EXPECT_EQ(top->windowTitle(), "Velnor[Zed1.3U 2010.01.06]");
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(top->size(), QSize(761, 548));
    EXPECT_EQ(top->minimumSize(), QSize(761, 548)) << "fixed size";
    EXPECT_EQ(top->maximumSize(), QSize(761, 548)) << "fixed size";

    // Dereferenced unchecked, so the main dialog's template must exist.
    const DialogTemplate& tmpl = *FindDialogTemplate(IDD_MAIN_DIALOG);
    // One widget per control, and the painted surface beneath them.
    EXPECT_EQ(top->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
              static_cast<qsizetype>(tmpl.controls.size() + 1));
    const std::map<int, std::string> startUpTexts = StartUpTexts();
    // Goes by index because GetControl(i) is positional: the i-th hosted control must stand for
    // the template's i-th control.
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
      const ControlTemplate& control = tmpl.controls[i];
      SCOPED_TRACE("control " + std::to_string(i) + ", id " + std::to_string(control.id) + ", \"" + control.text +
                   "\"");
      // The :: qualifier picks the namespace-scope WidgetOf over any member of that name in the
      // fixture; window.WidgetOf further down is the window's own lookup by handle.
      QWidget* widget = ::WidgetOf(window.GetControl(i));
      ASSERT_NE(widget, nullptr);
      EXPECT_EQ(widget->parentWidget(), top);
      EXPECT_TRUE(IsWidgetFor(widget, control));
      // IDC_STATIC is shared by many controls, so only controls with an id of their own are
      // checked in both directions: dialog handle to widget, and widget to handle.
      if (control.id != IDC_STATIC) {
        const HWND handle = dlg.GetDlgItem(control.id)->m_hWnd;
        EXPECT_EQ(HandleOfWidget(widget), handle);
        EXPECT_EQ(window.WidgetOf(handle), widget);
      }
      const RECT r = ControlRect(control);
      // A combo box shows one line; a label is at least one line of the font high.
      int height = control.kind == ControlKind::ComboBox ? DialogUnitsToPixels(14) : r.bottom - r.top;
      // For example, a label 8 pixels high in a font whose line is 13 pixels is expected at 13
      // pixels.
      if (control.kind == ControlKind::StaticText) height = std::max(height, widget->fontMetrics().height());
      // Position and width come straight from the template rectangle that ControlRect converts;
      // only the height is adjusted above.
      EXPECT_EQ(widget->geometry(), QRect(r.left, r.top, r.right - r.left, height));
      EXPECT_EQ(widget->isVisible(), !control.Has(ControlStyle::Hidden));
      EXPECT_EQ(widget->isEnabled(), !control.Has(ControlStyle::Disabled));
      const auto startUp = startUpTexts.find(control.id);
      // Start-up text where StartUpTexts lists the id, template text otherwise.
      EXPECT_EQ(ShownText(widget).toStdString(), startUp != startUpTexts.end() ? startUp->second : control.text);
    }

    // What the template's own tests check of the data, seen on the screen.
    EXPECT_FALSE(ControlWidget(dlg, IDOK)->isVisible());
    // IDOK is both hidden and disabled; IDCANCEL is only checked as hidden.
    EXPECT_FALSE(ControlWidget(dlg, IDOK)->isEnabled());
    EXPECT_FALSE(ControlWidget(dlg, IDCANCEL)->isVisible());
    EXPECT_EQ(ShownText(ControlWidget(dlg, IDC_WAVE_DISPLAY)), "Wave display");
    // Sensor 29's button carries "T", the same character the combo box and the report headers use
    // for that sensor.
    EXPECT_EQ(ShownText(ControlWidget(dlg, SensorButtonId(29))), "T");
    EXPECT_TRUE(qobject_cast<QRadioButton*>(ControlWidget(dlg, IDC_CONTINUE))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton*>(ControlWidget(dlg, IDC_DISPERSE))->isChecked());
    auto* list = qobject_cast<QComboBox*>(ControlWidget(dlg, IDC_SENSOR_LIST));
    ASSERT_NE(list, nullptr);
    // The list has kSensorListEntries entries. The first kSensorCount are named by SensorChar, and
    // entry 30 is "SENSOR Z".
    ASSERT_EQ(list->count(), kSensorListEntries);
    for (int s = 0; s < kSensorCount; ++s)
      EXPECT_EQ(list->itemText(s).toStdString(), std::string("SENSOR ") + SensorChar(s));
    EXPECT_EQ(list->itemText(30), "SENSOR Z");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(list->currentText(), "SENSOR 0");
  });
}

TEST_F(Window, ASensorButtonRequestsListsCountsAndPlotsTheFrame) {
  SimDevice& device = StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    auto* button = qobject_cast<QPushButton*>(ControlWidget(dlg, SensorButtonId(5)));
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->text(), "5");
    // The frame the simulated device answers with for sensor 5, taken before the click so the log
    // and the screen can be compared with it.
    const std::vector<std::uint8_t> frame = device.FrameFor(5, 0);
    const int n = frame[0];
    // With at least 4 samples, every chosen position is a valid index below n. With n = 4 the
    // positions are 0, 1, 1, 2, 2.
    ASSERT_GE(n, 4);
    const std::vector<int> positions = {0, 1, n / 3, n / 2, n - 2};
    // True only when each chosen sample's plotted point, at PlotX(i) and PlotY(sample), is red in
    // the image.
    const auto traceShown = [&](const QImage& image) {
      for (int i : positions)
        if (!IsRed(image, dlg.PlotX(i), dlg.PlotY(frame[1 + i]))) return false;
      return true;
    };
    const QImage before = top->grab().toImage();
    // Taken before the click, so red found later comes from the trace and not from the background.
    for (int i : positions) EXPECT_FALSE(IsRed(before, dlg.PlotX(i), dlg.PlotY(frame[1 + i]))) << "position " << i;

    QTest::mouseClick(button, Qt::LeftButton);
    QImage shot;
    // The count label reaching " 1" shows the frame arrived. The image is polled only after that,
    // because the paint can lag behind the count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, CountLabelId(5)) == " 1"; }, kWait));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          // Keeps the last grab, so the optional picture below is the shot in which the trace was
          // found.
          shot = top->grab().toImage();
          return traceShown(shot);
        },
        kWait));

    const std::vector<SentFrame> sent = device.Sent();
    // One click must make exactly one request.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sensor, 5) << "the device got '5'";
    EXPECT_EQ(sent[0].bytes, frame);
    // IDC_TOTAL shows the frame's sample count, frame[0].
    EXPECT_EQ(Text(dlg, IDC_TOTAL), std::to_string(n));
    EXPECT_EQ(Text(dlg, IDC_DATA), Listing(frame));
    const QString firstLine =
        qobject_cast<QPlainTextEdit*>(ControlWidget(dlg, IDC_DATA))->toPlainText().section('\n', 0, 0);
    EXPECT_EQ(firstLine.toStdString(), Format("0000:0X%02X", frame[1]));
    EXPECT_EQ(ShownText(ControlWidget(dlg, IDC_SENSOR_LIST)), "SENSOR 5");
    // Only sensor 5's count moves.
    for (int s = 0; s < kSensorCount; ++s) {
      if (s == 5) continue;
      EXPECT_EQ(Text(dlg, CountLabelId(s)), " 0") << "sensor " << s;
    }

    // When VELNOR_PICTURE is set and not empty, the final shot is saved as PNG under
    // kStartDirectory with that name; otherwise nothing is written.
    if (const char* picture = std::getenv("VELNOR_PICTURE"); picture && *picture) {
      const std::filesystem::path path = kStartDirectory / picture;
      EXPECT_TRUE(shot.save(QString::fromStdString(path.string()), "PNG")) << path;
    }
  });
}

TEST_F(Window, ASensorKeyRequestsUnlessStartHasTheFocus) {
  SimDevice& device = StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    auto* start = qobject_cast<QLineEdit*>(ControlWidget(dlg, IDC_START));
    ASSERT_NE(start, nullptr);
    start->setFocus();
    // Focus can arrive later than setFocus returns, so the test waits until it is really on
    // "Start".
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == start; }, kWait));
    // Moves the cursor to the end without selecting, so 'c' is appended: "0" becomes "0c".
    start->end(false);
    QTest::keyClick(start, Qt::Key_C);
    // A fixed wait: nothing is expected to happen, so a request, if one were made, gets time to
    // show up in the log.
    QTest::qWait(300);
    EXPECT_TRUE(device.Sent().empty()) << "nothing is requested while \"Start\" has the focus";
    EXPECT_EQ(start->text(), "0c") << "the key still reaches the box";
    // The operator takes the letter back, so that "Start" holds a number again.
    ASSERT_EQ(QApplication::focusWidget(), start);
    QTest::keyClick(start, Qt::Key_Backspace);
    EXPECT_EQ(start->text(), "0");

    QWidget* list = ControlWidget(dlg, IDC_SENSOR_LIST);
    list->setFocus();
    QWidget* focus = nullptr;
    // The key goes to whichever widget holds the focus, found by its control id, rather than
    // straight to the list widget.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          focus = QApplication::focusWidget();
          return ControlIdOf(focus) == IDC_SENSOR_LIST;
        },
        kWait));
    QTest::keyClick(focus, Qt::Key_C);
    // 'C' selects sensor 12, whose count label must reach " 1".
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, CountLabelId(12)) == " 1"; }, kWait));
    const std::vector<SentFrame> sent = device.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sensor, 12) << "the device got 'C'";
    EXPECT_EQ(dlg.m_nCurSensor, 12);
    // Choosing a sensor by key also moves the list to that sensor.
    EXPECT_EQ(ShownText(list), "SENSOR C");
  });
}

TEST_F(Window, ThePortDialogReopensThePortWithTheChosenSettings) {
  SimDevice& first = StartDevice(1);
  // A second device on port 4, which the dialog is to switch to.
  SimDevice& second = StartDevice(4);
  RunMainDialog([&](CMainDlg& dlg) {
    QString portShown, baudShown;
    bool modal = false, answered = false;
    // The person's part in "Set Baudrate", once it is up.
    Poll([&] {
      QWidget* portDialog = nullptr;
      // If several visible windows carry the title, the last one found is used.
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == "Set Baudrate") portDialog = window;
      if (!portDialog) return false;
      modal = QApplication::activeModalWidget() == portDialog;
      QComboBox* port = nullptr;
      QComboBox* baud = nullptr;
      for (QComboBox* combo : portDialog->findChildren<QComboBox*>()) {
        if (ControlIdOf(combo) == IDC_PORT_LIST) port = combo;
        if (ControlIdOf(combo) == IDC_BAUD_LIST) baud = combo;
      }
      QPushButton* ok = nullptr;
      for (QPushButton* button : portDialog->findChildren<QPushButton*>())
        if (ControlIdOf(button) == IDOK) ok = button;
      // Without its controls the dialog is closed after recording the failure, so the blocked
      // click returns instead of hanging the test.
      if (!port || !baud || !ok) {
        ADD_FAILURE() << "\"Set Baudrate\" lacks its lists or its OK button";
        portDialog->close();
        return true;
      }
      portShown = port->currentText();
      baudShown = baud->currentText();
      port->setCurrentIndex(port->findText("COM4"));
      baud->setCurrentIndex(baud->findText("19200"));
      QTest::mouseClick(ok, Qt::LeftButton);
      answered = true;
      return true;
    });
    QTest::mouseClick(ControlWidget(dlg, IDC_SET_COMM), Qt::LeftButton);
    // Waits for both the answer and the reopened port, which shows in the COM box as "4".
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && Text(dlg, IDC_COM) == "4"; }, kWait));
    EXPECT_TRUE(modal) << "\"Set Baudrate\" is modal";
    // The dialog opens on the current settings, COM1 at 57600.
    EXPECT_EQ(portShown, "COM1");
    EXPECT_EQ(baudShown, "57600");
    EXPECT_EQ(Text(dlg, IDC_BAUDRATE), "19200");
    // COM4 is index 3, counted from 0.
    EXPECT_EQ(dlg.m_nPortIndex, 3);
    EXPECT_EQ(dlg.m_nBaudRate, 19200);

    QTest::mouseClick(ControlWidget(dlg, SensorButtonId(7)), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, CountLabelId(7)) == " 1"; }, kWait));
    const std::vector<SentFrame> sent = second.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].sensor, 7);
    // The first byte of sensor 7's stored frame equals the length byte of the frame the second
    // device sends, so the answer came from port 4.
    EXPECT_EQ(dlg.m_curFrames[7][0], second.FrameFor(7, 0)[0]);
    EXPECT_TRUE(first.Sent().empty()) << "the port on COM1 is closed";
  });
}

TEST_F(Window, FramesKeepComingWhileAWarningBoxIsOpenDuringASweep) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    // State kept across the handler's calls, which continue as long as it leaves the box open.
    struct {
      bool seen = false;
      std::string text;
      bool sweeping = false;
      int framesAtOpen = 0;
      bool grew = false;
      QElapsedTimer open;
    } warning;
    bool complete = false;
    // Returning false leaves a box to other handling. The first warning call only records; later
    // calls close the box once two more frames are stored, or after kWait.
    boxHandler_ = [&](QMessageBox& box) {
      const std::string text = box.text().toStdString();
      if (text == "Receive data complete!") {
        complete = true;
        CloseBox(box);
        return true;
      }
      // rfind at position 0 tests for a prefix, so any box not starting with this text is not
      // handled here.
      if (text.rfind("The time of the the receiving data", 0) != 0) return false;
      if (!warning.seen) {
        warning.seen = true;
        warning.text = text;
        warning.sweeping = dlg.m_bSweepMode == 1;
        // Frames counted when the box first appears. Growth by two while it is open shows the
        // sweep runs on behind the box.
        warning.framesAtOpen = FramesStored(dlg);
        warning.open.start();
      } else if (FramesStored(dlg) >= warning.framesAtOpen + 2) {
        warning.grew = true;
        CloseBox(box);
      } else if (warning.open.elapsed() > kWait) {
        CloseBox(box);
      }
      return true;
    };

    // Starts the sweep and waits for its first stored frame before trying "Compare".
    QTest::mouseClick(ControlWidget(dlg, IDC_ALL_SENSOR), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FramesStored(dlg) >= 1; }, kWait));
    // The current sensor has at most one frame, so "Compare" warns; a frame that lands between
    // the click and the paint turns the view back to normal, so try again then.
    for (int tries = 0; tries < 10 && !warning.seen && dlg.m_bSweepMode == 1; ++tries) {
      QTest::mouseClick(ControlWidget(dlg, IDC_COMPARE), Qt::LeftButton);
      (void)QTest::qWaitFor([&] { return warning.seen; }, 300);
    }
    ASSERT_TRUE(warning.seen) << "no warning box while the sweep ran";
    EXPECT_TRUE(warning.sweeping);
    EXPECT_TRUE(QString::fromStdString(warning.text).endsWith(", \ncan't contrast display. ")) << warning.text;
    EXPECT_TRUE(warning.grew) << "frames stopped at " << warning.framesAtOpen << " while the box was open";

    // The whole sweep is given 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return complete; }, 30000)) << "the sweep never finished";
    EXPECT_EQ(dlg.m_bSweepMode, 0);
    // After the sweep every sensor holds exactly one frame, and the list ends on the last sensor,
    // "SENSOR T".
    EXPECT_EQ(FramesStored(dlg), kSensorCount);
    for (int s = 0; s < kSensorCount; ++s) EXPECT_EQ(dlg.m_frameCount[s], 1) << "sensor " << s;
    EXPECT_EQ(ShownText(ControlWidget(dlg, IDC_SENSOR_LIST)), "SENSOR T");
  });
}

// Whether `window` is a window of `owner`'s: transient for it, modal, and centred on it.
void ExpectOwnedAndCentred(const QWidget* window, const QWidget* owner, const char* what) {
  // A missing window handle aborts only this helper, via ASSERT.
  SCOPED_TRACE(what);
  ASSERT_NE(window->windowHandle(), nullptr);
  EXPECT_EQ(window->windowHandle()->transientParent(), owner->windowHandle()) << "not transient for the main window";
  EXPECT_TRUE(window->isModal());
  const QPoint offset = window->frameGeometry().center() - owner->frameGeometry().center();
  // Centres may differ by up to 2 pixels in x plus y, leaving room for rounding. An offset of (1,
  // 1) passes, (2, 1) fails.
  EXPECT_LE(offset.manhattanLength(), 2) << "centred " << offset.x() << ", " << offset.y() << " off";
}

TEST_F(Window, ReturnInAMessageBoxPressesOk) {
  SimOptions silent;
  // Sensor 3 gets no answer, so requesting it ends in the time-out box.
  silent.silentSensors = {3};
  StartDevice(1, silent);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    bool seen = false;
    bool returned = false;
    boxHandler_ = [&](QMessageBox& box) {
      if (box.text() != "Cann't receive data, please check serial port!") return false;
      if (!seen) {
        seen = true;
        ExpectOwnedAndCentred(&box, top, "the time-out box");
      }
      // Return goes where a key goes: to the focused widget, the box's OK.
      QWidget* focus = QApplication::focusWidget();
      // Return is pressed only once, and only when the focus is inside the box.
      if (!returned && focus && box.isAncestorOf(focus)) {
        returned = true;
        QTest::keyClick(focus, Qt::Key_Return);
      }
      // The handler is called again while the box stays up. A box still visible after Return is a
      // failure, and it is closed so the test can finish.
      if (returned && box.isVisible()) {
        ADD_FAILURE() << "Return left the box open";
        CloseBox(box);
      }
      return true;
    };
    QTest::mouseClick(ControlWidget(dlg, SensorButtonId(3)), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return returned; }, kWait)) << "no time-out box with the focus";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, kWait));
    // The Return must be used up by the box and must not end the main dialog.
    EXPECT_FALSE(dlg.IsEnded()) << "Return reached the main window";
  });
}

TEST_F(Window, TheDialogsBelongToTheMainWindowAndAboutStaysInTheContextMenu) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    // Each dialog, once up: checked, then closed with its OK.
    const auto answer = [&](const QString& title, bool& seen) {
      // title is captured by value because the poll keeps running after answer returns, when the
      // reference parameter would no longer be valid.
      Poll([&, title] {
        QWidget* dialog = VisibleWindowTitled(title);
        if (!dialog) return false;
        seen = true;
        ExpectOwnedAndCentred(dialog, top, title.toStdString().c_str());
        if (auto* ok = ControlIn<QPushButton>(dialog, IDOK)) ok->click();
        return true;
      });
    };

    bool portSeen = false;
    answer("Set Baudrate", portSeen);
    QTest::mouseClick(ControlWidget(dlg, IDC_SET_COMM), Qt::LeftButton);
    // Passes only once the dialog was seen and is gone again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return portSeen && !VisibleWindowTitled("Set Baudrate"); }, kWait));

    bool aboutSeen = false;
    QStringList entries;
    answer("About Velnor", aboutSeen);
    // entries receives the context menu's texts, and the About entry is chosen from them.
    ChooseFromContextMenu(top, QString::fromStdString(AfxLoadString(IDS_ABOUTBOX)), entries);
    EXPECT_TRUE(QTest::qWaitFor([&] { return aboutSeen && !VisibleWindowTitled("About Velnor"); }, kWait));
    // The full menu, in this order.
    EXPECT_EQ(entries,
              (QStringList{QString::fromStdString(AfxLoadString(IDS_ABOUTBOX)), "Save picture...", "Clear cursors",
                           "History...", "Reconnect automatically", "Repeat sweep...", "Stop repeating"}));
  });
}

TEST_F(Window, SavePictureWritesTheClientAreaAsTheHeadlessShotDoes) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    QTest::mouseClick(ControlWidget(dlg, SensorButtonId(5)), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, CountLabelId(5)) == " 1"; }, kWait));

    // "Save picture..." into `path`, which the file dialog is given again until it takes it
    // and closes; true once it has.
    const auto savePictureAs = [&](const std::filesystem::path& path) {
      // Shared with the poll, which may tick once more after this returns.
      struct Dialog {
        bool named = false;
        QElapsedTimer open;
      };
      const auto state = std::make_shared<Dialog>();
      Poll([state, path] {
        QFileDialog* files = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
          if (window->isVisible() && qobject_cast<QFileDialog*>(window)) files = qobject_cast<QFileDialog*>(window);
        // With no file dialog shown, the poll ends only once one has been seen, meaning it has
        // closed; before that it keeps waiting.
        if (!files) return state->open.isValid();
        if (!state->open.isValid()) {
          state->open.start();
          EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
          EXPECT_TRUE(files->nameFilters().join(' ').contains("*.png")) << files->nameFilters().join(' ').toStdString();
        }
        // Typed into its name box (selectFile leaves a focused box alone), then Save.
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        // Gives up after kWait or when the name box is missing, and rejects so the modal loop
        // ends.
        if (!name || state->open.elapsed() > kWait) {
          ADD_FAILURE() << "the file dialog took no name";
          static_cast<QDialog*>(files)->reject();
          return true;
        }
        name->setText(path.c_str());
        static_cast<QDialog*>(files)->accept();
        state->named = true;
        // Keeps polling after accepting, so if the dialog refuses the name and stays up, the name
        // is given to it again.
        return false;
      });
      QStringList entries;
      ChooseFromContextMenu(top, "Save picture...", entries);
      // True only when a name was given and no modal widget remains.
      return QTest::qWaitFor([&] { return state->named && !QApplication::activeModalWidget(); }, kWait);
    };

    // Given without an extension; the test then expects "frame.png".
    ASSERT_TRUE(savePictureAs(dir_.Path() / "frame"));
    // The reference picture written straight from the dialog's surface; the two files must match
    // byte for byte.
    ASSERT_TRUE(WritePng(*dlg.GetSurface(), (dir_.Path() / "shot.png").string()));
    ASSERT_TRUE(ReadWorkFile("frame.png")) << "no picture written (the name gets .png)";
    EXPECT_EQ(ReadWorkFile("frame.png"), ReadWorkFile("shot.png")) << "not the picture shot writes";

    // A picture that cannot be written is reported.
    const std::filesystem::path nowhere = dir_.Path() / "no-such-folder" / "frame.png";
    int cannotWrite = 0;
    // ExpectBoxes counts boxes with exactly this text, which ends in the system's message for a
    // missing directory.
    ExpectBoxes("Cannot write \"" + nowhere.string() + "\": No such file or directory", cannotWrite);
    ASSERT_TRUE(savePictureAs(nowhere));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cannotWrite == 1; }, kWait));
  });
}

TEST_F(Window, TextsThatAreNotUtf8ComeBackAsTheProgramSetThem) {
  StartDevice(1);
  // GBK, as a "config.ini" saved on a Chinese desktop holds it: not UTF-8.
  const std::string bytes = "\xB2\xE2\xCA\xD4 7\xFF";
  RunMainDialog([&](CMainDlg& dlg) {
    // Every one of these controls must return the bytes it was set to, unchanged.
    for (const int id : {IDC_COM, IDC_START, IDC_DATA, IDC_SENSOR_LIST, CountLabelId(0), IDC_PORT_TOGGLE}) {
      dlg.SetDlgItemText(id, bytes);
      EXPECT_EQ(Text(dlg, id), bytes) << "control " << id;
    }
    // What the person types is read as UTF-8, the rest as the box shows it.
    auto* start = qobject_cast<QLineEdit*>(ControlWidget(dlg, IDC_START));
    start->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == start; }, kWait));
    start->end(false);
    // A key event carrying é as its text, appended after the bytes.
    QTest::sendKeyEvent(QTest::Click, start, Qt::Key_Eacute, QString("\u00E9"), Qt::NoModifier);
    // The expected value sends the bytes plus é's UTF-8 (C3 A9) through QString's UTF-8 decoder.
    // Once the person has edited the box, Text therefore returns the box's text, with any bytes
    // that are not valid UTF-8 replaced as that decoder replaces them.
    EXPECT_EQ(Text(dlg, IDC_START), QString::fromStdString(bytes + "\xC3\xA9").toStdString());
  });
}

TEST_F(Window, ConfigIniFieldsThatAreNotUtf8AreWrittenBackAsRead) {
  // Port and rate convert to 0, so that start-up opens no port and the boxes keep the fields.
  const std::string config = "\xB3;0\xA1;0;250;";
  WriteWorkFile("config.ini", config);
  int errorBoxes = 0;
  // Exactly one error box is expected, and it comes at start-up.
  ExpectBoxes("Config file error, cann't config serial port!", errorBoxes);
  RunMainDialog([&](CMainDlg& dlg) {
    EXPECT_EQ(errorBoxes, 1);
    // Removed, so the file read at the end can only be the one written when the dialog closes.
    std::filesystem::remove(dir_.Path() / "config.ini");
    HostWindowOf(dlg).Widget()->close();  // the close box
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.IsEnded(); }, kWait));
    // The fields come back byte for byte as they were read.
    EXPECT_EQ(ReadWorkFile("config.ini"), config);
  });
}

TEST_F(Window, ReconnectAutomaticallyFromTheContextMenuReopensThePortWhenItsDeviceIsBack) {
  // COM1 is a link on the bench to whichever device is plugged in.
  const std::filesystem::path link = dir_.Path() / "bench-com1";
  SimDevice& first = StartDevice(1);
  // The link stands for the COM1 port name, and the test later points it at another target.
  std::filesystem::create_symlink(first.DevicePath(), link);
  settings_.names->Assign(1, link.string());
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    // The person opens the context menu and checks the entry.
    bool found = false, checkable = false, checked = true;
    // Runs while the popup is up. It records the entry's state before triggering it, then closes
    // the menu.
    Poll([&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return false;
      for (QAction* action : menu->actions()) {
        if (action->text() != "Reconnect automatically") continue;
        found = true;
        checkable = action->isCheckable();
        checked = action->isChecked();
        action->trigger();
      }
      menu->close();
      return true;
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 20), top->mapToGlobal(QPoint(20, 20)));
    // sendEvent delivers at once, so by the time it returns the menu has been shown, handled by
    // the poll and closed.
    QApplication::sendEvent(top, &click);
    ASSERT_TRUE(found) << "no \"Reconnect automatically\" in the context menu";
    EXPECT_TRUE(checkable);
    EXPECT_FALSE(checked) << "off until asked for";
    // Triggering the entry turns on the reconnect setting.
    EXPECT_TRUE(dlg.m_settings.ports.reconnect);

    // Pulled out: the link leads nowhere, the port waits, and says so, without a box.
    std::filesystem::remove(link);
    // Points the link at a path that does not exist.
    std::filesystem::create_symlink(dir_.Path() / "unplugged", link);
    first.Unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->windowTitle().contains("waiting for COM1"); }, kWait))
        << top->windowTitle().toStdString();
    // The COM box still shows 1 while the port waits.
    EXPECT_EQ(Text(dlg, IDC_COM), "1");

    // Another device behind the link: opened at once, and it answers.
    SimDevice& second = StartDevice(2);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.DevicePath(), link);
    // The normal title again shows the port reopened through the link.
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->windowTitle() == "Velnor[Zed1.3U 2010.01.06]"; }, kWait));
    QTest::mouseClick(ControlWidget(dlg, SensorButtonId(3)), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, CountLabelId(3)) == " 1"; }, kWait));
    // The request reaches the device now behind the link.
    ASSERT_EQ(second.Sent().size(), 1u);
    EXPECT_EQ(second.Sent()[0].sensor, 3);
  });
}

}  // namespace
