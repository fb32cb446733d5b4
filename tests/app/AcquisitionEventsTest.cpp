// A listener registered on the main dialog hears each thing acquisition does once, in the order
// it happens: a request answered, one that times out, then a sweep that the port's loss cuts,
// and the window's end.
#include <string>
#include <vector>

#include "platform/window/Input.h"
#include "support/LinkedAdapter.h"
#include "support/MainDialogFixture.h"
#include "vocabulary/Words.h"

namespace {

using namespace std::chrono_literals;

// Each event in words, with what it carries.
class EventLog : public AcquisitionObserver {
 public:
  void RequestSent(int sensor, Trigger trigger) override {
    lines.push_back("request " + std::to_string(sensor) + " " + TriggerText(trigger));
  }
  void FrameStored(const std::uint8_t* bytes, std::size_t length) override {
    lines.push_back("frame " + std::to_string(length) + " bytes, first " + std::to_string(bytes[0]));
  }
  void TimedOut() override { lines.push_back("time-out"); }
  void SweepStarted() override { lines.push_back("sweep start"); }
  SweepReport SweepEnded(const SweepEnd& end) override {
    lines.push_back(std::string("sweep end ") + OutcomeText(end.outcome) + (end.portGone ? ", port gone" : ""));
    return nullptr;
  }
  void PortGone() override { lines.push_back("port gone"); }
  void PortBack() override { lines.push_back("port back"); }
  void Ending() override { lines.push_back("ending"); }

  std::vector<std::string> lines;
};

std::vector<BYTE> Frame(int sensor) {
  std::vector<BYTE> frame{static_cast<BYTE>(20 + sensor)};
  for (int i = 1; i <= 20 + sensor; ++i) frame.push_back(static_cast<BYTE>(i));
  return frame;
}

class AcquisitionEventsTest : public LinkedAdapter<RealTimeDialogTest> {
 protected:
  // Dispatches until the log has `count` lines.
  void AwaitLines(const EventLog& log, std::size_t count) {
    ASSERT_TRUE(PumpUntil([&] { return log.lines.size() >= count; })) << "only: " << testing::PrintToString(log.lines);
  }
  // The device takes the request for `sensor`.
  void Take(int sensor) { ASSERT_EQ(device_->Read(1), std::vector<BYTE>{static_cast<BYTE>(SensorChar(sensor))}); }
};

TEST_F(AcquisitionEventsTest, AListenerHearsEachEventOnceInOrder) {
  EventLog log;
  Run([&](CMainDlg& dlg) {
    dlg.m_events.Listen(log);
    ASSERT_NE(dlg.m_portSession.Worker(), nullptr) << "start-up opened COM1";

    ClickButton(dlg, SensorButtonId(3));
    AwaitLines(log, 1);
    Take(3);
    device_->Write(Frame(3));
    AwaitLines(log, 2);

    ClickButton(dlg, SensorButtonId(4));
    AwaitLines(log, 3);
    Take(4);
    AwaitLines(log, 4);  // its time-out

    ClickButton(dlg, IDC_ALL_SENSOR);
    AwaitLines(log, 6);  // the sweep's start and its first request
    Take(0);
    device_->Write(Frame(0));
    AwaitLines(log, 8);  // its frame and the next request
    Take(1);
    device_->Unplug();
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_portSession.Worker() == nullptr; })) << "the port was not closed";
    Settle();
  });
  const std::vector<std::string> expected = {
      "request 3 button", "frame 24 bytes, first 23", "request 4 button", "time-out",  "sweep start",
      "request 0 sweep",  "frame 21 bytes, first 20", "request 1 sweep",  "port gone", "sweep end cut, port gone",
      "ending",
  };
  EXPECT_EQ(log.lines, expected);
}

}  // namespace
