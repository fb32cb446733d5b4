// The readout and the cursors on the running main dialog, through the mouse and key messages
// a person makes: the readout in each view, the listing's marked line, the cursors' figures,
// the arrow keys, "Clear cursors", and the painted picture left as it was.
#include <vector>

#include "platform/window/Controls.h"
#include "platform/window/Input.h"
#include "support/MainDialogFixture.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);

class PlotPointerTest : public MainDialogTest {
 protected:
  void Take(CMainDlg& dlg, int s, std::vector<BYTE> frame) {
    dlg.m_nCurSensor = static_cast<std::uint8_t>(s);
    dlg.m_bAwaitingFrame = 1;
    Deliver(dlg, frame);
    Settle();
  }
  // A row of the plot well inside it.
  static int Row(const CMainDlg& dlg) { return (dlg.m_rcPlot.top + dlg.m_rcPlot.bottom) / 2; }
  void Point(CMainDlg& dlg, int sample) {
    MovePointer(dlg, dlg.PlotX(sample), Row(dlg));
    Settle();
  }
  void Click(CMainDlg& dlg, int sample, bool shift = false) {
    ClickPointer(dlg, dlg.PlotX(sample), Row(dlg), shift);
    Settle();
  }
  void Key(CMainDlg& dlg, UINT key) {
    PressAndReleaseKey(dlg, key);
    Settle();
  }
  static std::vector<std::string> Readout(const CMainDlg& dlg) { return PlotReadoutOf(dlg); }
  static std::pair<int, int> Marked(CMainDlg& dlg) {
    int start = 0, end = 0;
    static_cast<CEdit*>(dlg.GetDlgItem(IDC_DATA))->GetSel(start, end);
    return {start, end};
  }
  static std::vector<std::uint32_t> Pixels(const CMainDlg& dlg) {
    const Surface& surface = *dlg.GetSurface();
    return {surface.Data(), surface.Data() + static_cast<std::size_t>(surface.Width()) * surface.Height()};
  }
};

// Samples 10, F0, 7F, 05, C8 (hex) for sensor 2.
const std::vector<BYTE> kFrame{5, 0x10, 0xF0, 0x7F, 0x05, 0xC8};

TEST_F(PlotPointerTest, TheNormalViewReadsTheLatestFrameAndMarksItsListingLine) {
  Run([&](CMainDlg& dlg) {
    Take(dlg, 2, kFrame);
    struct Case {
      int sample;
      std::vector<std::string> lines;
      std::pair<int, int> marked;  // "0002:0X7F" is characters 22..30 of 11 a line
    };
    const Case cases[] = {
        {0, {"Sample 0", "Latest 16 0X10"}, {0, 9}},
        {2, {"Sample 2", "Latest 127 0X7F"}, {22, 31}},
        {4, {"Sample 4", "Latest 200 0XC8"}, {44, 53}},
        {40, {"Sample 4", "Latest 200 0XC8"}, {44, 53}},  // past the frame: its last sample
    };
    for (const Case& c : cases) {
      Point(dlg, c.sample);
      EXPECT_EQ(Readout(dlg), c.lines) << c.sample;
      EXPECT_EQ(Marked(dlg), c.marked) << c.sample;
    }
    // Off the plot: no readout, no mark.
    MovePointer(dlg, dlg.m_rcPlot.left - 1, Row(dlg));
    Settle();
    EXPECT_TRUE(Readout(dlg).empty());
    EXPECT_EQ(Marked(dlg), std::make_pair(-1, -1));
  });
}

TEST_F(PlotPointerTest, TheCompareViewReadsBothFramesAndStaysDrawnUnderThePointer) {
  Run([&](CMainDlg& dlg) {
    Take(dlg, 2, {5, 0x11, 0xF1, 0x7F, 0x0A, 0x00});
    Take(dlg, 2, kFrame);
    ClickButton(dlg, IDC_COMPARE);
    Settle();
    const COLORREF previousPoint = dlg.GetSurface()->GetPixel(dlg.PlotX(1), dlg.PlotY(0xF1));
    ASSERT_EQ(previousPoint, kGreen);
    Point(dlg, 3);
    EXPECT_EQ(Readout(dlg), (std::vector<std::string>{"Sample 3", "Latest 5 0X05", "Previous 10 0X0A"}));
    Point(dlg, 1);
    // The pointer repaints nothing: the compare view's green trace is still there.
    EXPECT_EQ(dlg.GetSurface()->GetPixel(dlg.PlotX(1), dlg.PlotY(0xF1)), kGreen);
    EXPECT_EQ(dlg.GetDlgItem(IDC_MODE_LABEL)->GetWindowText(), "Compare display");
  });
}

TEST_F(PlotPointerTest, TheAverageViewReadsTheAverageAndAViewWithoutTracesNone) {
  Run([&](CMainDlg& dlg) {
    Take(dlg, 2, {3, 0x10, 0xF0, 0x7F});
    Take(dlg, 2, {4, 0x11, 0xF1, 0x7F, 0x05});
    dlg.m_nDisplayMode = dlg.m_nSavedMode = 2;
    dlg.InvalidateRect(&dlg.m_rcPlot, TRUE);
    Settle();
    // Sums 33, -31, 254, 5 over 2 frames: 16, -15 (F1), 127, 2.
    Point(dlg, 1);
    EXPECT_EQ(Readout(dlg), (std::vector<std::string>{"Sample 1", "Average 241 0XF1"}));
    Point(dlg, 3);
    EXPECT_EQ(Readout(dlg), (std::vector<std::string>{"Sample 3", "Average 2 0X02"}));

    // An empty frame draws no trace: nothing to read.
    Take(dlg, 2, {0});
    Point(dlg, 1);
    EXPECT_TRUE(Readout(dlg).empty());
  });
}

TEST_F(PlotPointerTest, TwoCursorsMeasureTheSpanAndTheArrowKeysMoveOneWithoutARequest) {
  Run([&](CMainDlg& dlg) {
    Take(dlg, 2, kFrame);
    Click(dlg, 1);
    Click(dlg, 4, true);
    // Positions 1..4: 240, 127, 5, 200; signed -16, 127, 5, -56.
    EXPECT_EQ(Readout(dlg), (std::vector<std::string>{"Sample 4", "Latest 200 0XC8", "A 1 .. B 4: 4 samples",
                                                      "Latest B-A -40, p-p 235", "Latest min 5, max 240",
                                                      "Latest mean 143.00", "Latest sum of squares 19546"}));
    EXPECT_EQ(CWnd::GetFocus(), &dlg) << "the plot takes the keyboard from the controls";
    const std::uint8_t sensorBefore = dlg.m_nCurSensor;

    Key(dlg, VK_LEFT);  // B, the last set: 4 -> 3
    EXPECT_EQ(Readout(dlg)[2], "A 1 .. B 3: 3 samples");
    EXPECT_EQ(Readout(dlg)[3], "Latest B-A -235, p-p 235");
    Point(dlg, 0);  // nearer to A
    Key(dlg, VK_RIGHT);
    Key(dlg, VK_RIGHT);  // A: 1 -> 3
    EXPECT_EQ(Readout(dlg)[2], "A 3 .. B 3: 1 sample");
    EXPECT_EQ(Readout(dlg)[6], "Latest sum of squares 25");
    EXPECT_EQ(dlg.m_bAwaitingFrame, 0) << "an arrow key requests no sensor";
    EXPECT_EQ(dlg.m_nCurSensor, sensorBefore);

    // With an edit box's caret to move, the keys are its own.
    dlg.GetDlgItem(IDC_START)->SetFocus();
    Key(dlg, VK_LEFT);
    EXPECT_EQ(Readout(dlg)[2], "A 3 .. B 3: 1 sample");

    dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDM_CLEAR_CURSORS, 0));
    Settle();
    EXPECT_EQ(Readout(dlg), (std::vector<std::string>{"Sample 0", "Latest 16 0X10"}));
  });
}

TEST_F(PlotPointerTest, TheReadoutAndTheCursorsLeaveThePaintedPictureAsItWas) {
  Run([&](CMainDlg& dlg) {
    Take(dlg, 2, kFrame);
    const std::vector<std::uint32_t> painted = Pixels(dlg);
    Point(dlg, 2);
    Click(dlg, 1);
    Click(dlg, 3, true);
    EXPECT_NE(Pixels(dlg), painted);
    // A repaint under the overlay: the view is drawn on the picture alone, the overlay over it.
    const std::vector<std::uint32_t> withOverlay = Pixels(dlg);
    dlg.InvalidateRect(&dlg.m_rcPlot, TRUE);
    Settle();
    EXPECT_EQ(Pixels(dlg), withOverlay);

    dlg.PostMessage(WM_COMMAND, MAKEWPARAM(IDM_CLEAR_CURSORS, 0));
    PointerLeaves(dlg);
    Settle();
    EXPECT_EQ(Pixels(dlg), painted);
  });
}

}  // namespace
