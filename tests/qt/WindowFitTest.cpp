// What the window shows must be read whole, at the usual size and scaled up for a high-DPI
// screen: ctest runs these at 1, 1.5 and 2 times (QT_SCALE_FACTOR), and on Xvfb's fonts too.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/Sensors.h"
#include "platform/drawing/BitmapFont.h"
#include "platform/process/Format.h"
#include "qt/WindowFixture.h"

namespace {

class FitWindow : public Window {};

// Whether `box` shows `text` whole: a text that does not fit scrolls when the cursor goes to
// its end, so the box looks the same with the cursor at either end only when it fits.
::testing::AssertionResult ShowsWhole(QLineEdit* box, const QString& text) {
  box->setText(text);
  box->setCursorPosition(0);
  const QImage atStart = box->grab().toImage();
  box->setCursorPosition(static_cast<int>(text.size()));
  const QImage atEnd = box->grab().toImage();
  box->setCursorPosition(0);
  if (atStart == atEnd) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" does not fit in " << box->width()
                                       << " pixels";
}

struct Widest {
  int id;
  const char* text;
  const char* why;
};

// The widest value each box of the main window can show.
const Widest kMainBoxes[] = {
    {IDC_COM, "123456789", "a config.ini field (nine characters at most), shown until a port opens"},
    {IDC_BAUDRATE, "4000000", "the fastest rate Linux names (B4000000)"},
    {IDC_TOTAL, "255", "the longest frame"},
    {IDC_START, "-32768", "six characters: every 16-bit number, far past the 255 positions"},
    {IDC_END, "-32768", "six characters: every 16-bit number, far past the 255 positions"},
    {IDC_SQUARE_SUM, "4177920", "the largest sum: 255 positions of (-128) squared"},
    {IDC_SENSOR_LIST, "SENSOR T", "the list's entries"},
};

// ... and of "Set Baudrate".
const Widest kPortBoxes[] = {
    {IDC_PORT_LIST, "COM8", "the list's entries"},
    {IDC_BAUD_LIST, "115200", "the list's entries"},
};

QLineEdit* LineOf(QWidget* widget) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->lineEdit();
  return qobject_cast<QLineEdit*>(widget);
}

TEST_F(FitWindow, EveryBoxShowsTheWidestValueItCanHoldWhole) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    for (const Widest& box : kMainBoxes) {
      QLineEdit* line = LineOf(ControlWidget(dlg, box.id));
      ASSERT_NE(line, nullptr) << box.id;
      EXPECT_TRUE(ShowsWhole(line, box.text)) << "box " << box.id << ": " << box.why;
    }

    // The listing's longest line, in a listing as long as a frame can be.
    std::string listing;
    for (int k = 0; k < kRowLength - 1; ++k) listing += Format("%04d:0X%02X\r\n", k, 0xFF);
    dlg.SetDlgItemText(IDC_DATA, listing);
    auto* data = qobject_cast<QPlainTextEdit*>(ControlWidget(dlg, IDC_DATA));
    EXPECT_EQ(data->horizontalScrollBar()->maximum(), 0) << "the listing's lines do not fit";

    bool checked = false;
    Poll([&] {
      QWidget* portDialog = VisibleWindowTitled("Set Baudrate");
      if (!portDialog) return false;
      for (const Widest& box : kPortBoxes) {
        QComboBox* combo = ControlIn<QComboBox>(portDialog, box.id);
        if (!combo) {
          ADD_FAILURE() << "\"Set Baudrate\" lacks box " << box.id;
          continue;
        }
        EXPECT_TRUE(ShowsWhole(combo->lineEdit(), box.text)) << "box " << box.id << ": " << box.why;
      }
      checked = true;
      if (QPushButton* cancel = ControlIn<QPushButton>(portDialog, IDCANCEL)) cancel->click();
      return true;
    });
    QTest::mouseClick(ControlWidget(dlg, IDC_SET_COMM), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return checked && !VisibleWindowTitled("Set Baudrate"); }, kWait));
  });
}

TEST_F(FitWindow, TheFrameOfTheWaveDisplayLeavesTheAxisNumbersWhole) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    const QImage shown = top->grab().toImage();
    const double scale = shown.devicePixelRatio();
    const Surface& surface = *dlg.GetSurface();
    // Each number under the plot, from its cell's top down to the glyphs' baseline (row 12):
    // every pixel as the program drew it.
    constexpr int kBaselineRow = 12;
    for (int p = 0; p <= 250; p += 20) {
      const int left = dlg.PlotX(p) - 10;
      const int width = static_cast<int>(std::to_string(p).size()) * kGlyphWidth;
      int hidden = 0;
      for (int y = dlg.m_nOriginY; y <= dlg.m_nOriginY + kBaselineRow; ++y) {
        for (int x = left; x < left + width; ++x) {
          const QPoint at(static_cast<int>((x + 0.5) * scale), static_cast<int>((y + 0.5) * scale));
          if ((shown.pixel(at) & 0xFFFFFF) != (surface.Row(y)[x] & 0xFFFFFF)) ++hidden;
        }
      }
      EXPECT_EQ(hidden, 0) << "pixels of the number " << p << " are covered";
    }
  });
}

}  // namespace
