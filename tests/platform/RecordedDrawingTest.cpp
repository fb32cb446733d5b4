// A recorded drawing replays exactly the pixels the drawing sets, through the replay's clip.
#include <gtest/gtest.h>

#include "platform/drawing/RecordedDrawing.h"
#include "platform/drawing/SelectedObject.h"
#include "platform/window/PaintDC.h"

namespace {

// The same function is both recorded and drawn directly below. The brush's SelectedObject lives
// only in the inner block, so the grey pen, the line and the text are drawn with the brush
// selection already ended.
void Draw(CDC& dc) {
  {
    CBrush black(RGB(0, 0, 0));
    const SelectedObject selected(dc, black);
    dc.Rectangle(2, 2, 9, 7);
  }
  CPen grey(PS_SOLID, 1, RGB(100, 100, 100));
  dc.SelectObject(&grey);
  dc.MoveTo(0, 9);
  dc.LineTo(12, 9);
  dc.TextOut(5, 0, "4");
}

TEST(RecordedDrawing, ReplayMatchesDrawingThroughTheSameClip) {
  const SIZE size{12, 18};
  RecordedDrawing recording;
  recording.Record(size, Draw);
  ASSERT_TRUE(recording.IsRecorded());
  // The clips are the whole surface, a window crossing the rectangle and the text, the single row
  // of the line, and an area wholly outside the 12 x 18 surface.
  for (const RECT clip : {RECT{0, 0, 12, 18}, RECT{3, 1, 7, 10}, RECT{0, 9, 12, 10}, RECT{20, 20, 30, 30}}) {
    // Both surfaces start in the same colour, so a pixel set by only one side shows as a mismatch.
    Surface drawn(size.cx, size.cy, RGB(200, 10, 10));
    Surface replayed(size.cx, size.cy, RGB(200, 10, 10));
    CDC drawDc(drawn, clip);
    Draw(drawDc);
    CDC replayDc(replayed, clip);
    recording.Replay(replayDc);
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x)
        ASSERT_EQ(replayed.GetPixel(x, y), drawn.GetPixel(x, y)) << x << "," << y << " clip " << clip.left;
  }
}

}  // namespace
