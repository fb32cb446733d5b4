// The readout and the cursors under real pointer events on an X server of the tests' own:
// hovering over the plot, a click, a shift-click and the arrow keys, as xdotool makes them.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "app/Sensors.h"
#include "platform/process/Format.h"
#include "qt/RealX.h"

namespace {

// The xdotool arguments that move the pointer over sample `sample` of the plot.
QStringList MoveOverSample(const CMainDlg& dlg, int sample) {
  const QPoint global =
      HostWindowOf(dlg).Widget()->mapToGlobal(QPoint(dlg.PlotX(sample), (dlg.m_rcPlot.top + dlg.m_rcPlot.bottom) / 2));
  return {"mousemove", QString::number(global.x()), QString::number(global.y())};
}

bool ReadoutStartsWith(const CMainDlg& dlg, const std::string& first) {
  return QTest::qWaitFor(
      [&] {
        const auto lines = PlotReadoutOf(dlg);
        return !lines.empty() && lines.front() == first;
      },
      kWait);
}

TEST_F(RealX, HoverClickShiftClickAndArrowKeysWorkTheReadoutAndTheCursors) {
  SimDevice& device = StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(HostWindowOf(dlg).Widget()));
    QTest::mouseClick(ControlWidget(dlg, SensorButtonId(5)), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.Sent().size() == 1 && FramesStored(dlg) == 1; }, kWait));
    const int n = dlg.m_curFrames[5][0];
    ASSERT_GT(n, 30);

    // Hover: the readout follows, and the listing's line of the sample is marked.
    Xdotool(MoveOverSample(dlg, 12));
    ASSERT_TRUE(ReadoutStartsWith(dlg, "Sample 12")) << "no readout under the pointer";
    const BYTE level = dlg.m_curFrames[5][13];
    EXPECT_EQ(PlotReadoutOf(dlg).at(1), Format("Latest %d 0X%02X", level, level));
    auto* data = qobject_cast<QPlainTextEdit*>(ControlWidget(dlg, IDC_DATA));
    EXPECT_EQ(data->textCursor().selectedText(), QString::asprintf("0012:0X%02X", level));
    Xdotool(MoveOverSample(dlg, 20));
    ASSERT_TRUE(ReadoutStartsWith(dlg, "Sample 20"));

    // A click sets A, a shift-click B; each cursor is a line of its colour on the plot.
    Xdotool(MoveOverSample(dlg, 10) + QStringList{"click", "1"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_plotPointer.cursors.At(CursorName::A) == 10; }, kWait));
    Xdotool(QStringList{"keydown", "Shift_L"} + MoveOverSample(dlg, 25) +
            QStringList{"click", "1", "keyup", "Shift_L"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_plotPointer.cursors.At(CursorName::B) == 25; }, kWait));
    EXPECT_EQ(dlg.m_plotPointer.cursors.At(CursorName::A), 10) << "a shift-click leaves A where it is";
    ASSERT_TRUE(ReadoutStartsWith(dlg, "Sample 25"));
    EXPECT_EQ(PlotReadoutOf(dlg).at(2), "A 10 .. B 25: 16 samples");
    const Surface& surface = *dlg.GetSurface();
    EXPECT_EQ(surface.GetPixel(dlg.PlotX(10), dlg.m_rcPlot.top + 1), RGB(255, 255, 0));
    EXPECT_EQ(surface.GetPixel(dlg.PlotX(25), dlg.m_rcPlot.top + 1), RGB(0, 255, 255));

    // The arrow keys move B, the last one set, and ask the device for nothing.
    Xdotool({"key", "Right", "key", "Right", "key", "Left"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_plotPointer.cursors.At(CursorName::B) == 26; }, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlotReadoutOf(dlg).at(2) == "A 10 .. B 26: 17 samples"; }, kWait));
    // A key that does request comes after the arrows: once it is answered, any request the
    // arrows made would be there before it.
    Xdotool({"key", "7"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.Sent().size() >= 2 && FramesStored(dlg) >= 2; }, kWait));
    ASSERT_EQ(device.Sent().size(), 2u);
    EXPECT_EQ(device.Sent()[1].sensor, 7) << "an arrow key requested a sensor";

    // Off the plot, over a button: the readout goes.
    Xdotool(ClickArgs(ControlWidget(dlg, IDC_COMPARE)).mid(0, 3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return PlotReadoutOf(dlg).empty(); }, kWait)) << "the readout stays off the plot";

    // "Clear cursors" takes both away, and their lines with them.
    QStringList entries;
    ChooseFromContextMenu(HostWindowOf(dlg).Widget(), "Clear cursors", entries);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_plotPointer.cursors.AnySet(); }, kWait));
    EXPECT_NE(surface.GetPixel(dlg.PlotX(10), dlg.m_rcPlot.top + 1), RGB(255, 255, 0));
  });
}

}  // namespace
