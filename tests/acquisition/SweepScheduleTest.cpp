// Sweeps on a schedule, on the manual clock: when each starts, that their ends show no box,
// the caption, and stopping.
#include <chrono>

#include "schedule/SweepSchedule.h"
#include "support/MainDialogFixture.h"

namespace {

using namespace std::chrono_literals;

class SweepScheduleTest : public MainDialogTest {
 protected:
  // Without a port every sweep ends at sensor 0, after its eleven ticks: 30 ms + 330 ms.
  static constexpr auto kSilentSweep = 360ms;
};

TEST_F(SweepScheduleTest, ThreeSweepsTwoSecondsApartEachFromTheStartOfTheOneBefore) {
  Run([&](CMainDlg& dlg) {
    const auto start = clock_.Now();
    const std::size_t startBoxes = host_.boxes.size();  // start-up's, without a config file
    const std::string caption = dlg.GetWindowText();
    dlg.SendMessage(WM_REPEAT_SWEEPS, 2, 3);
    ASSERT_TRUE(dlg.m_schedule.Schedule());
    EXPECT_EQ(dlg.GetWindowText(), caption + " - sweep 1 of 3");
    EXPECT_EQ(dlg.m_bSweepMode, 1);
    runtime_.PumpUntil([&] { return dlg.m_schedule.Schedule()->Finished(); }, start + 60s);
    EXPECT_TRUE(dlg.m_schedule.Schedule()->Finished());
    // The third starts 4 s after the first and ends one silent sweep later.
    EXPECT_EQ(clock_.Now() - start, 4s + kSilentSweep);
    EXPECT_EQ(host_.boxes.size(), startBoxes) << "a repeated sweep's end shows no box";
    EXPECT_EQ(dlg.GetWindowText(), caption);
  });
}

TEST_F(SweepScheduleTest, ASweepLongerThanTheIntervalIsFollowedAtOnceAndStopEndsIt) {
  Run([&](CMainDlg& dlg) {
    const auto start = clock_.Now();
    const std::size_t startBoxes = host_.boxes.size();
    const std::string caption = dlg.GetWindowText();
    dlg.SendMessage(WM_REPEAT_SWEEPS, 1, 0);
    // Each silent sweep takes 360 ms of a 1 s interval: the next starts 1 s after the last.
    runtime_.PumpUntil([] { return false; }, start + 2500ms);
    EXPECT_EQ(dlg.m_bSweepMode, 0);
    EXPECT_NE(dlg.GetWindowText().find("sweep 3, next at "), std::string::npos) << dlg.GetWindowText();
    dlg.SendMessage(WM_REPEAT_SWEEPS, 0, 0);
    EXPECT_FALSE(dlg.m_schedule.Schedule());
    EXPECT_EQ(dlg.GetWindowText(), caption) << "the caption is back";
    runtime_.PumpUntil([] { return false; }, start + 10s);
    EXPECT_EQ(dlg.m_bSweepMode, 0) << "no sweep after Stop repeating";
    EXPECT_EQ(host_.boxes.size(), startBoxes);
  });
}

TEST_F(SweepScheduleTest, AnIntervalPastWhatOneTimerHoldsIsWaitedInFull) {
  // 49.7 days is just past a timer's 32 bits of milliseconds, 1200 h far past them.
  for (const std::chrono::seconds every : {std::chrono::seconds(4294975), std::chrono::seconds(1200h)}) {
    SCOPED_TRACE(every.count());
    Run([&](CMainDlg& dlg) {
      const auto start = clock_.Now();
      dlg.SendMessage(WM_REPEAT_SWEEPS, static_cast<WPARAM>(every.count()), 2);
      ASSERT_TRUE(dlg.m_schedule.Schedule());
      runtime_.PumpUntil([&] { return dlg.m_bSweepMode == 0; }, start + 10s);
      runtime_.PumpUntil([&] { return dlg.m_bSweepMode != 0; }, start + every + 1h);
      EXPECT_EQ(clock_.Now() - start, every) << "the second sweep starts one interval after the first";
      runtime_.PumpUntil([&] { return dlg.m_schedule.Schedule()->Finished(); }, start + every + 1h);
      EXPECT_TRUE(dlg.m_schedule.Schedule()->Finished());
    });
  }
}

TEST(RepeatInterval, ParsesAsTheCommandLineSays) {
  EXPECT_EQ(ParseRepeatInterval("2s"), 2s);
  EXPECT_EQ(ParseRepeatInterval("8784h"), 8784h);
  EXPECT_EQ(ParseRepeatInterval("527040m"), 8784h);
  EXPECT_EQ(ParseRepeatInterval("31622400"), 8784h);
  EXPECT_EQ(ParseRepeatInterval("4294975"), std::chrono::seconds(4294975));
  for (const char* bad : {"0", "0s", "8785h", "527041m", "31622401", "31622401s", "999999999h"})
    EXPECT_FALSE(ParseRepeatInterval(bad)) << bad;
}

}  // namespace
