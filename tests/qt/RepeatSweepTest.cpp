// "Repeat sweep..." and "Stop repeating" as a person uses them: the context menu opened with a
// right click, the dialog filled in and confirmed, the caption watched, on the simulated
// device. Real time: the intervals are seconds, every wait is for what the window shows.
#include <chrono>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainDlg.h"
#include "app/Sensors.h"
#include "qt/WindowFixture.h"

namespace {

using namespace std::chrono_literals;

// What the person does in the "Repeat sweep" dialog.
struct RepeatAnswer {
  QString every;        // typed over the interval's box
  int sweeps = 0;       // typed into the sweeps' box; 0 leaves it "until stopped"
  bool confirm = true;  // OK, or Cancel
};

// What the dialog showed meanwhile.
struct RepeatDialogSeen {
  bool shown = false;
  QString defaultEvery;
  QString sweepsText;
  bool okEnabled = false;
};

class RepeatSweep : public Window {
 protected:
  // Every caption the main window shows from now on, in order.
  void RecordCaptions(QWidget* top) {
    captions_ << top->windowTitle();
    QObject::connect(top, &QWidget::windowTitleChanged, top, [this](const QString& title) { captions_ << title; });
  }

  // Answers the dialog once it is up, then chooses "Repeat sweep..." from the context menu;
  // returns when the dialog has closed.
  RepeatDialogSeen AskRepeat(QWidget* top, const RepeatAnswer& answer) {
    auto seen = std::make_shared<RepeatDialogSeen>();
    Poll([seen, answer] {
      QWidget* dialog = VisibleWindowTitled("Repeat sweep");
      if (!dialog || QApplication::activeModalWidget() != dialog) return false;
      seen->shown = true;
      auto* every = dialog->findChild<QLineEdit*>();
      auto* sweeps = dialog->findChild<QSpinBox*>();
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      if (!every || !sweeps || !buttons) {
        ADD_FAILURE() << "the dialog lacks its interval, its sweeps or its buttons";
        dialog->close();
        return true;
      }
      seen->defaultEvery = every->text();
      seen->sweepsText = sweeps->text();
      every->selectAll();
      QTest::keyClicks(every, answer.every);
      if (answer.sweeps > 0) {
        sweeps->selectAll();
        QTest::keyClicks(sweeps, QString::number(answer.sweeps));
      }
      seen->okEnabled = buttons->button(QDialogButtonBox::Ok)->isEnabled();
      QTest::mouseClick(buttons->button(answer.confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                        Qt::LeftButton);
      return true;
    });
    QStringList entries;
    ChooseFromContextMenu(top, "Repeat sweep...", entries);
    EXPECT_TRUE(seen->shown) << "\"Repeat sweep...\" showed no dialog";
    EXPECT_TRUE(QTest::qWaitFor([] { return !VisibleWindowTitled("Repeat sweep"); }, kWait));
    return *seen;
  }

  void StopRepeating(QWidget* top) {
    QStringList entries;
    ChooseFromContextMenu(top, "Stop repeating", entries);
  }

  bool CaptionSeen(const QString& caption) const { return captions_.contains(caption); }
  bool CaptionSeen(const QRegularExpression& pattern) const {
    for (const QString& caption : captions_)
      if (pattern.match(caption).hasMatch()) return true;
    return false;
  }

  QStringList captions_;
};

// The caption of a schedule's progress after `caption`, as a whole-caption pattern.
QRegularExpression Progress(const QString& caption, const QString& rest) {
  return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(caption) + rest));
}

}  // namespace

// An interval the command line would refuse leaves OK disabled and Return does nothing; Cancel
// starts nothing and leaves the caption as it was.
TEST_F(RepeatSweep, ABadIntervalIsRefusedAndCancelChangesNothing) {
  SimDevice& device = StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    const QString caption = top->windowTitle();
    RecordCaptions(top);

    for (const QString bad : {"0", "0s", "5x", "m", ""}) {
      SCOPED_TRACE(bad.toStdString());
      // Return in the interval's box, as the person would, after typing it.
      auto returnPressed = std::make_shared<bool>(false);
      auto stayedOpen = std::make_shared<bool>(false);
      auto okEnabled = std::make_shared<bool>(true);
      Poll([bad, returnPressed, stayedOpen, okEnabled] {
        QWidget* dialog = VisibleWindowTitled("Repeat sweep");
        if (*returnPressed) {  // looked at again on the tick after Return
          *stayedOpen = dialog != nullptr;
          if (dialog)
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
          return true;
        }
        if (!dialog || QApplication::activeModalWidget() != dialog) return false;
        auto* every = dialog->findChild<QLineEdit*>();
        every->selectAll();
        QTest::keyClick(every, Qt::Key_Backspace);
        QTest::keyClicks(every, bad);
        *okEnabled = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
        QTest::keyClick(every, Qt::Key_Return);
        *returnPressed = true;
        return false;
      });
      QStringList entries;
      ChooseFromContextMenu(top, "Repeat sweep...", entries);
      EXPECT_TRUE(*returnPressed) << "no dialog";
      EXPECT_FALSE(*okEnabled) << "OK takes the interval";
      EXPECT_TRUE(*stayedOpen) << "Return took the interval";
    }

    // A good interval, then Cancel.
    const RepeatDialogSeen seen = AskRepeat(top, {.every = "2s", .sweeps = 3, .confirm = false});
    EXPECT_EQ(seen.defaultEvery, "10m");
    EXPECT_EQ(seen.sweepsText, "until stopped");
    EXPECT_TRUE(seen.okEnabled);

    // Nothing is to happen: give a posted start time to arrive, past an interval.
    QTest::qWait(2500);
    EXPECT_EQ(captions_, QStringList{caption});
    EXPECT_TRUE(device.Sent().empty()) << device.Sent().size() << " requests";
    EXPECT_EQ(FramesStored(dlg), 0);
    EXPECT_FALSE(ReadWorkFile("SensorAllData.txt"));
  });
}

// OK starts the first sweep at once and the next an interval after the first's start; the
// caption says how far the schedule is, and is back as it was after the last sweep. No box for
// a sweep's end (the fixture fails on one).
TEST_F(RepeatSweep, OkRunsTheSweepsTheDialogAskedForAndTheCaptionFollows) {
  SimDevice& device = StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    const QString caption = top->windowTitle();
    RecordCaptions(top);

    const RepeatDialogSeen seen = AskRepeat(top, {.every = "2s", .sweeps = 2});
    ASSERT_TRUE(seen.okEnabled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CaptionSeen(caption + " - sweep 1 of 2"); }, kWait))
        << captions_.join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FramesStored(dlg) >= kSensorCount; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return CaptionSeen(Progress(caption, " - sweep 1 of 2, next at \\d\\d:\\d\\d:\\d\\d")); }, kWait))
        << captions_.join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return CaptionSeen(caption + " - sweep 2 of 2"); }, kWait))
        << captions_.join(" | ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FramesStored(dlg) == 2 * kSensorCount; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->windowTitle() == caption; }, kWait))
        << top->windowTitle().toStdString();

    const std::vector<SentFrame> sent = device.Sent();
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(2 * kSensorCount));
    for (int k = 0; k < 2 * kSensorCount; ++k) EXPECT_EQ(sent[k].sensor, k % kSensorCount) << "request " << k;
    // The second started an interval after the first (the clock's tick aside).
    EXPECT_GE(sent[kSensorCount].writtenAt - sent[0].writtenAt, 1900ms);
    for (int s = 0; s < kSensorCount; ++s) EXPECT_EQ(dlg.m_frameCount[s], 2) << "sensor " << s;
    EXPECT_TRUE(ReadWorkFile("SensorAllData.txt")) << "the sweep wrote no file";

    // Two sweeps only: none after the last.
    QTest::qWait(2500);
    EXPECT_EQ(device.Sent().size(), sent.size());
    EXPECT_EQ(top->windowTitle(), caption);
  });
}

// "Until stopped" goes on until "Stop repeating": the caption is back and no sweep follows.
// The interval leaves the stop, chosen while the schedule waits for the third sweep, many
// seconds to spare on a busy machine: with a short one the third could be due before the menu
// opened.
TEST_F(RepeatSweep, StopRepeatingEndsTheScheduleAndTheCaptionIsBack) {
  constexpr auto kEvery = 12s;
  SimDevice& device = StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    const QString caption = top->windowTitle();
    RecordCaptions(top);

    ASSERT_TRUE(AskRepeat(top, {.every = QString::number(kEvery.count()) + "s"}).okEnabled);
    const QRegularExpression waiting = Progress(caption, " - sweep 2, next at \\d\\d:\\d\\d:\\d\\d");
    ASSERT_TRUE(QTest::qWaitFor([&] { return CaptionSeen(waiting); }, 60000)) << captions_.join(" | ").toStdString();
    EXPECT_TRUE(CaptionSeen(caption + " - sweep 1"));
    ASSERT_TRUE(waiting.match(top->windowTitle()).hasMatch()) << "a third sweep began";

    StopRepeating(top);
    ASSERT_TRUE(QTest::qWaitFor([&] { return top->windowTitle() == caption; }, kWait))
        << top->windowTitle().toStdString();
    const std::vector<SentFrame> sent = device.Sent();
    const std::size_t requests = sent.size();
    ASSERT_EQ(requests, static_cast<std::size_t>(2 * kSensorCount));
    // Past the time the third was due: an interval after the second began, and a second more.
    const auto thirdDue = sent[kSensorCount].writtenAt + kEvery;
    QTest::qWait(static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(thirdDue - std::chrono::steady_clock::now() + 1500ms).count()));
    EXPECT_EQ(device.Sent().size(), requests) << "a sweep after the stop";
    EXPECT_EQ(top->windowTitle(), caption);
    EXPECT_EQ(FramesStored(dlg), 2 * kSensorCount);
  });
}
