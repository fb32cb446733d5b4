// The history view as a person works it: opened from the context menu over a prepared
// history, filtered, a row chosen and drawn, laid over the compare view, and the trend zoomed
// and clicked. On Qt's offscreen platform, and once with real pointer and key events on an X
// server of the tests' own.
#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/Sensors.h"
#include "history/HistoryOptions.h"
#include "history/MadeHistory.h"
#include "hosts/qt/HistoryModel.h"
#include "hosts/qt/HistoryWindow.h"
#include "hosts/qt/TrendView.h"
#include "qt/RealX.h"

namespace {

constexpr std::int64_t kMinute = 60'000'000'000LL;
constexpr std::int64_t kStart = 1'765'548'000'000'000'000LL;  // 2025-12-12, 14:00 UTC
constexpr int kExchanges = 60;
constexpr std::uint8_t kOverlayLevel = 0x30;

// Exchange i (id i + 1) at minute i: sensor 5 on even i, 7 on odd; every tenth a time-out.
// Sensor 5's frames are flat at kOverlayLevel + i / 2, its sum of squares rising with i.
MadeExchange Exchange(std::int64_t i) {
  MadeExchange row;
  row.requestedNs = kStart + i * kMinute;
  row.sensor = i % 2 == 0 ? '5' : '7';
  row.outcome = i % 10 == 9 ? "timeout" : "frame";
  row.frame.assign(41, static_cast<std::uint8_t>(kOverlayLevel + i / 2));
  row.frame[0] = 40;
  return row;
}

// How many pixels of `colour` the plot rectangle of the main window holds.
int PixelsOf(const CMainDlg& dlg, COLORREF colour) {
  int count = 0;
  const Surface& surface = *const_cast<CMainDlg&>(dlg).GetSurface();
  for (int y = dlg.m_rcPlot.top; y < dlg.m_rcPlot.bottom; ++y)
    for (int x = dlg.m_rcPlot.left; x < dlg.m_rcPlot.right; ++x)
      if (surface.GetPixel(x, y) == colour) ++count;
  return count;
}

// The same, in a picture of what the screen shows.
int PixelsOf(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).rgb() == colour.rgb()) ++count;
  return count;
}

HistoryWindow* OpenHistoryWindow() {
  HistoryWindow* found = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
          if (window->objectName() == "history" && window->isVisible()) found = dynamic_cast<HistoryWindow*>(window);
        return found != nullptr;
      },
      kWait);
  return found;
}

// The history of the test's own, which the window's view reads as it would one named with
// --history; the window itself keeps none, so the rows are only those made here.
class HistoryFixture {
 protected:
  void MakeHistory(const std::filesystem::path& dir, HistoryOptions& options) {
    const std::string path = (dir / "history.sqlite").string();
    MadeHistory(path).AddMany(kExchanges, Exchange);
    options.keep = false;
    options.path = path;
  }
};

class HistoryView : public Window, protected HistoryFixture {
 protected:
  void SetUp() override { MakeHistory(dir_.Path(), settings_.history); }

  // Two frames of sensor 5 from the device, then the history view opened from the menu.
  HistoryWindow* Open(CMainDlg& dlg) {
    for (int count = 1; count <= 2; ++count) {
      QTest::mouseClick(ControlWidget(dlg, SensorButtonId(5)), Qt::LeftButton);
      EXPECT_TRUE(QTest::qWaitFor([&] { return Text(dlg, CountLabelId(5)) == " " + std::to_string(count); }, kWait));
    }
    QStringList entries;
    ChooseFromContextMenu(HostWindowOf(dlg).Widget(), "History...", entries);
    return OpenHistoryWindow();
  }
};

TEST_F(HistoryView, OpensNewestFirstFiltersAndDrawsTheChosenRow) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    HistoryWindow* history = Open(dlg);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->isModal());
    HistoryModel& model = *history->Model();
    ASSERT_EQ(model.rowCount(), kExchanges);
    EXPECT_EQ(model.data(model.index(0, HistoryModel::Sensor)).toString(), "7");  // the newest, i = 59
    EXPECT_EQ(model.data(model.index(0, HistoryModel::Outcome)).toString(), "timeout");
    EXPECT_EQ(model.data(model.index(1, HistoryModel::Length)).toString(), "40");
    // Sensor 5's i = 58: 40 samples of 0x30 + 29.
    EXPECT_EQ(model.data(model.index(1, HistoryModel::SumOfSquares)).toString(), QString::number(40 * 77 * 77));

    // Sensor 7's frames only.
    auto* sensors = history->findChild<QLineEdit*>("sensors");
    sensors->setText("7");
    QTest::keyClick(sensors, Qt::Key_Return);
    auto* outcome = history->findChild<QComboBox*>("outcome");
    outcome->setCurrentText("frame");
    EXPECT_EQ(model.rowCount(), 24);  // 30 of sensor 7, less its 6 time-outs
    EXPECT_EQ(model.data(model.index(0, HistoryModel::Sensor)).toString(), "7");
    EXPECT_EQ(history->Status()->text(), "24 exchanges");
    // And a time span: minutes 10 to 19.
    auto* since = history->findChild<QLineEdit*>("since");
    auto* until = history->findChild<QLineEdit*>("until");
    since->setText("2025-12-12T14:10Z");
    until->setText("2025-12-12T14:20:00Z");
    QTest::keyClick(until, Qt::Key_Return);
    EXPECT_EQ(model.rowCount(), 4);  // 11, 13, 15, 17 (19 timed out)

    // The chosen row drawn.
    QTableView* table = history->Table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model.index(1, 0)).center());
    EXPECT_EQ(history->Plot()->Frame(), Exchange(15).frame);
    const QImage plot = history->Plot()->grab().toImage();
    EXPECT_GT(PixelsOf(plot, QColor(255, 0, 0)), 40) << "no trace drawn";
    history->close();
  });
}

TEST_F(HistoryView, CompareWithLatestLaysTheRowOverTheCompareViewAndStoresNothing) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    HistoryWindow* history = Open(dlg);
    ASSERT_NE(history, nullptr);
    const auto stored = dlg.m_curFrames;
    dlg.m_nCurSensor = 2;                     // the frame's sensor becomes the current one
    ASSERT_TRUE(history->SelectExchange(1));  // sensor 5, level 0x30
    auto* compare = history->findChild<QPushButton*>("compare");
    ASSERT_TRUE(compare->isEnabled());
    QTest::mouseClick(compare, Qt::LeftButton);
    EXPECT_EQ(dlg.m_nCurSensor, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, IDC_MODE_LABEL) == "Compare display"; }, kWait));
    EXPECT_EQ(dlg.GetSurface()->GetPixel(dlg.PlotX(0), dlg.PlotY(kOverlayLevel)), RGB(0, 0, 255));
    EXPECT_GT(PixelsOf(dlg, RGB(0, 0, 255)), 40) << "the history's frame";
    EXPECT_GT(PixelsOf(dlg, RGB(255, 0, 0)), 40) << "the latest frame";
    EXPECT_EQ(dlg.m_curFrames, stored);

    // Closing the history view takes its frame away.
    history->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, IDC_MODE_LABEL) == "Normal display"; }, kWait));
    QTest::mouseClick(ControlWidget(dlg, IDC_COMPARE), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, IDC_MODE_LABEL) == "Compare display"; }, kWait));
    EXPECT_EQ(PixelsOf(dlg, RGB(0, 0, 255)), 0);
    EXPECT_GT(PixelsOf(dlg, RGB(0, 255, 0)), 40) << "the previous frame, as before";
  });
}

TEST_F(HistoryView, TheTrendZoomsPansAndAClickChoosesItsExchange) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    HistoryWindow* history = Open(dlg);
    ASSERT_NE(history, nullptr);
    auto* trendSensors = history->findChild<QLineEdit*>("trendSensors");
    trendSensors->setText("5");
    QTest::keyClick(trendSensors, Qt::Key_Return);
    TrendView* trend = history->Trend();
    ASSERT_EQ(trend->Series().size(), 1u);
    EXPECT_EQ(trend->Series().at('5').size(), 30u);  // the time-outs are sensor 7's
    QTest::qWait(50);
    const std::int64_t whole = trend->ToNs() - trend->FromNs();

    QTest::keyClick(trend, Qt::Key_Plus);
    EXPECT_LT(trend->ToNs() - trend->FromNs(), whole);
    const std::int64_t from = trend->FromNs();
    QTest::keyClick(trend, Qt::Key_Right);
    EXPECT_GT(trend->FromNs(), from);
    QTest::keyClick(trend, Qt::Key_Home);
    EXPECT_EQ(trend->ToNs() - trend->FromNs(), whole);

    // A click on the point of i = 20 (id 21) chooses it in the table.
    trend->repaint();
    const TrendPoint& point = trend->Series().at('5')[10];
    ASSERT_EQ(point.id, 21);
    QTest::mouseClick(trend, Qt::LeftButton, {}, trend->PositionOf(point.timeNs, point.value));
    const QModelIndex current = history->Table()->selectionModel()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(history->Model()->Entry(current.row())->id, 21);

    // What is shown, as a picture and as CSV.
    std::string reason;
    ASSERT_TRUE(history->ExportTrendCsv((dir_.Path() / "trend.csv").string(), &reason)) << reason;
    const auto csv = ReadWorkFile("trend.csv");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->substr(0, csv->find('\n') + 1), "requested_utc,id,sensor,sum_of_squares\r\n");
    EXPECT_NE(csv->find("2025-12-12T14:20:00.000Z,21,5," + std::to_string(40 * 58 * 58) + "\r\n"), std::string::npos);
    ASSERT_TRUE(history->SaveTrendPicture((dir_.Path() / "trend.png").string(), &reason)) << reason;
    const QImage picture(QString::fromStdString((dir_.Path() / "trend.png").string()));
    EXPECT_EQ(picture.size(), trend->size() * trend->devicePixelRatio());

    if (const char* path = std::getenv("VELNOR_HISTORY_PICTURE"); path && *path) {
      history->SelectExchange(21);
      QTest::qWait(100);
      const std::filesystem::path out = kStartDirectory / path;
      EXPECT_TRUE(history->grab().save(QString::fromStdString(out.string()), "PNG")) << out;
    }
    history->close();
  });
}

TEST_F(HistoryView, AHistoryThatCannotBeReadIsSaidSo) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    (void)dlg;
    HistoryWindow history((dir_.Path() / "no-such.sqlite").string(), nullptr);
    EXPECT_EQ(history.Model()->rowCount(), 0);
    EXPECT_TRUE(history.Status()->text().startsWith("Cannot read the history "))
        << history.Status()->text().toStdString();
  });
}

// With real pointer and key events: a right click, the menu's entry, typing a filter, a click
// on a row, "Compare with latest", and the wheel on the trend.
class RealXHistory : public RealX, protected HistoryFixture {
 protected:
  void SetUp() override {
    RealX::SetUp();
    if (IsSkipped()) return;
    MakeHistory(dir_.Path(), settings_.history);
  }
};

TEST_F(RealXHistory, PointerOpensFiltersChoosesComparesAndZooms) {
  StartDevice(1);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    for (int count = 1; count <= 2; ++count) {
      Xdotool(ClickArgs(ControlWidget(dlg, SensorButtonId(5))));
      ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, CountLabelId(5)) == " " + std::to_string(count); }, kWait));
    }
    // The right click's menu runs a loop of its own: its entry is clicked from a timer.
    bool chosen = false;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || chosen) return;
      for (QAction* action : menu->actions()) {
        if (action->text() != "History...") continue;
        chosen = true;
        Xdotool(ClickArgs(menu, menu->actionGeometry(action).center()));
      }
    });
    chooser.start(50);
    const QPoint at = top->mapToGlobal(QPoint(top->width() / 2, top->height() / 2));
    Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
    HistoryWindow* history = OpenHistoryWindow();
    chooser.stop();
    ASSERT_TRUE(chosen);
    ASSERT_NE(history, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(history));
    ASSERT_EQ(history->Model()->rowCount(), kExchanges);

    auto* sensors = history->findChild<QLineEdit*>("sensors");
    Xdotool(ClickArgs(sensors));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sensors->hasFocus(); }, kWait));
    Xdotool({"type", "5"});
    Xdotool({"key", "Return"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->Model()->rowCount() == 30; }, kWait));

    // The oldest row of sensor 5 is at the bottom: scrolled to, then clicked.
    QTableView* table = history->Table();
    table->scrollToBottom();
    QTest::qWait(100);
    const QModelIndex last = history->Model()->index(29, 0);
    Xdotool(ClickArgs(table->viewport(), table->visualRect(last).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return history->Plot()->Frame() == Exchange(0).frame; }, kWait));

    Xdotool(ClickArgs(history->findChild<QPushButton*>("compare")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, IDC_MODE_LABEL) == "Compare display"; }, kWait));
    QTest::qWait(100);
    const QImage shown = top->grab().toImage();
    EXPECT_GT(PixelsOf(shown, QColor(0, 0, 255)), 40) << "the history's frame on the screen";
    EXPECT_GT(PixelsOf(shown, QColor(255, 0, 0)), 40) << "the latest frame on the screen";

    auto* trendSensors = history->findChild<QLineEdit*>("trendSensors");
    Xdotool(ClickArgs(trendSensors));
    ASSERT_TRUE(QTest::qWaitFor([&] { return trendSensors->hasFocus(); }, kWait));
    Xdotool({"type", "5"});
    Xdotool({"key", "Return"});
    TrendView* trend = history->Trend();
    ASSERT_TRUE(QTest::qWaitFor([&] { return trend->Series().size() == 1; }, kWait));
    const std::int64_t whole = trend->ToNs() - trend->FromNs();
    Xdotool(ClickArgs(trend));  // the focus, and no point there to choose
    Xdotool({"click", "4"});    // the wheel, once up: in
    ASSERT_TRUE(QTest::qWaitFor([&] { return trend->ToNs() - trend->FromNs() < whole; }, kWait));
    Xdotool({"key", "minus"});
    Xdotool({"key", "minus"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return trend->ToNs() - trend->FromNs() > whole; }, kWait));
    history->close();
  });
}

}  // namespace
