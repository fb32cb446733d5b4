// The lab's broker in the window: the caption and the context menu say whether the bench's
// broker is connected, and why not, as the broker goes away and comes back; never a box, which
// would stop an unattended bench. A real mosquitto on a free loopback port, started and stopped
// by the tests; every wait is for what the window shows, with room for the lab's back-off.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainDlg.h"
#include "hosts/lab/LabSession.h"
#include "lab/Broker.h"
#include "lab/LabOptions.h"
#include "qt/WindowFixture.h"
#include "qt/Xvfb.h"
#include "support/HeadlessRun.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBrokerWait = 40000;  // ms: a reconnection after the lab's back-off, on a busy machine
// The context menu's entry and the caption's note.
const std::string kConnected = "MQTT broker: connected";
const std::string kNotConnected = "MQTT broker: not connected: ";
const std::string kCaptionConnected = " | MQTT connected";
const std::string kCaptionNotConnected = " | MQTT not connected: ";

// What a shell command printed on its standard output.
std::string CommandOutput(const std::string& command) {
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    ::pclose(pipe);
  }
  return text;
}

// The program's window on its own X server, seen as a person sees it: its caption, and any
// other window it shows (a box).
class ProgramOnX {
 public:
  explicit ProgramOnX(std::string display) : display_(std::move(display)) {}

  // The caption of the program's main window (its title holds "Velnor["), or "" while none shows.
  std::string Caption() const {
    std::string name = CommandOutput(Xdotool("search --onlyvisible --name 'Velnor\\[' getwindowname"));
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name.substr(0, name.find('\n'));
  }
  // How many other windows (boxes) show.
  int Boxes() const {
    const std::string names = CommandOutput(Xdotool("search --onlyvisible --name . getwindowname %@"));
    int count = 0;
    for (std::size_t at = 0, end; at < names.size(); at = end + 1) {
      end = names.find('\n', at);
      if (end == std::string::npos) end = names.size();
      if (names.compare(at, 7, "Velnor[") != 0) ++count;
    }
    return count;
  }

  // Watches the caption until `done` holds for it (true) or `limit` passes (false), noting each
  // caption shown and each box seen meanwhile.
  template <class Done>
  bool WaitForCaption(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const std::string caption = Caption();
      if (!caption.empty() && (captions.empty() || captions.back() != caption)) captions.push_back(caption);
      boxes += Boxes();
      if (!caption.empty() && done(caption)) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  std::vector<std::string> captions;  // each caption, once per change
  int boxes = 0;                      // boxes seen, summed over the looks

 private:
  std::string Xdotool(const std::string& arguments) const {
    return "DISPLAY=" + display_ + " xdotool " + arguments + " 2>/dev/null";
  }
  std::string display_;
};

bool EndsWith(const std::string& text, const std::string& end) { return text.ends_with(end); }

// The reason the caption gives after "not connected: ", or nullopt when it says something else.
std::optional<std::string> NotConnectedReason(const std::string& caption) {
  const auto at = caption.find(kCaptionNotConnected);
  if (at == std::string::npos) return std::nullopt;
  return caption.substr(at + kCaptionNotConnected.size());
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += (all.empty() ? "" : " | ") + text;
  return all;
}

}  // namespace

// The program as started from the command line: its caption, read off the X server, follows
// the broker, once per change, and no box comes.
class LabWindowStart : public HeadlessRun {};

TEST_F(LabWindowStart, TheCaptionSaysWhetherTheBrokerIsConnectedAsItGoesAndComesBack) {
  std::string error;
  const std::unique_ptr<Xvfb> server = Xvfb::Start(&error);
  ASSERT_TRUE(server) << "no X server: " << error;
  Broker broker(root_ / "broker");
  ASSERT_TRUE(broker.Start()) << "mosquitto did not start";
  WriteConfig("1;115200;0;250;");
  std::filesystem::create_directories(root_ / "history");
  const auto program = Start({"--mqtt", broker.Url(), "--bench", "bench7", "--history",
                              (root_ / "history" / "velnor.db").string(), "--simulate"},
                             {.errorFile = (root_ / "stderr.txt").string(),
                              .environment = {{"DISPLAY", server->Display()},
                                              {"QT_QPA_PLATFORM", "xcb"},
                                              {"WAYLAND_DISPLAY", std::nullopt},
                                              {"XDG_CONFIG_HOME", (root_ / "config").string()}}});
  ProgramOnX window(server->Display());

  ASSERT_TRUE(window.WaitForCaption([](const std::string& c) { return EndsWith(c, kCaptionConnected); },
                                    std::chrono::milliseconds(kBrokerWait)))
      << Joined(window.captions) << "\nits standard error: " << Slurp(root_ / "stderr.txt");
  const std::string connected = window.captions.back();
  EXPECT_EQ(connected.rfind("Velnor[", 0), 0u) << connected;
  // Before the first connection the caption had no note.
  for (std::size_t k = 0; k + 1 < window.captions.size(); ++k)
    EXPECT_EQ(window.captions[k], connected.substr(0, connected.find(" | "))) << Joined(window.captions);
  window.captions = {connected};

  broker.Stop();
  ASSERT_TRUE(window.WaitForCaption([](const std::string& c) { return NotConnectedReason(c).has_value(); },
                                    std::chrono::milliseconds(kBrokerWait)))
      << Joined(window.captions);
  const std::string notConnected = window.captions.back();
  EXPECT_NE(NotConnectedReason(notConnected), "") << "no reason: " << notConnected;
  EXPECT_EQ(notConnected.substr(0, notConnected.find(" | ")), connected.substr(0, connected.find(" | ")))
      << "the caption before the broker's state changed";

  ASSERT_TRUE(broker.Start()) << "mosquitto did not start again";
  ASSERT_TRUE(window.WaitForCaption([&](const std::string& c) { return c == connected; },
                                    std::chrono::milliseconds(kBrokerWait)))
      << Joined(window.captions);

  // One caption per change: connected, not connected and why, connected.
  EXPECT_EQ(window.captions, (std::vector<std::string>{connected, notConnected, connected})) << Joined(window.captions);
  EXPECT_EQ(window.boxes, 0) << "a box showed";

  program->Signal(SIGTERM);
  const Outcome end = program->Wait();
  EXPECT_EQ(end.status, 0);
}

// In the window itself: the context menu has the broker's state as an entry that is no command,
// and the lab tells the window each change once.
class LabMenu : public Window {
 protected:
  // The broker asks for nothing here.
  struct NoRequests final : SensorRequestTarget {
    bool RequestFrom(int, int, Trigger) override { return false; }
  };
  NoRequests requests_;

  // The context menu's entry that starts "MQTT broker:", and whether it can be chosen; the
  // menu is closed again without a choice.
  std::pair<std::string, bool> BrokerEntry(QWidget* top) {
    std::pair<std::string, bool> entry{"<none>", false};
    bool shown = false;
    Poll([&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return false;
      shown = true;
      for (QAction* action : menu->actions())
        if (action->text().startsWith("MQTT broker:")) entry = {action->text().toStdString(), action->isEnabled()};
      menu->close();
      return true;
    });
    const QPoint at(top->width() / 2, top->height() / 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, top->mapToGlobal(at));
    QApplication::sendEvent(top, &click);
    EXPECT_TRUE(shown) << "a right click showed no context menu";
    return entry;
  }
};

TEST_F(LabMenu, TheContextMenuSaysWhetherTheBrokerIsConnected) {
  StartDevice(1);
  Broker broker(dir_.Path() / "broker");
  ASSERT_TRUE(broker.Start()) << "mosquitto did not start";
  std::string error;
  const std::optional<BrokerAddress> address = ParseBrokerUrl(broker.Url(), &error);
  ASSERT_TRUE(address) << error;
  LabOptions options;
  options.broker = *address;
  options.bench = "bench7";
  const LabSettings settings{options, (dir_.Path() / "velnor.db").string(), {}};

  std::vector<std::string> told;  // what the lab told the window, in order
  LabSession lab(settings, requests_, [&told](const LabState& state) { told.push_back(LabStateText(state)); });
  host_.ShowLab(&lab);
  RunMainDialog([&](CMainDlg& dlg) {
    QWidget* top = HostWindowOf(dlg).Widget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty() && told.back() == "connected"; }, kBrokerWait))
        << Joined(told);
    EXPECT_EQ(BrokerEntry(top), std::make_pair(kConnected, false));

    broker.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.back().starts_with("not connected: "); }, kBrokerWait))
        << Joined(told);
    const std::string reason = told.back().substr(std::string("not connected: ").size());
    EXPECT_NE(reason, "");
    EXPECT_EQ(BrokerEntry(top), std::make_pair(kNotConnected + reason, false));

    ASSERT_TRUE(broker.Start()) << "mosquitto did not start again";
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.back() == "connected"; }, kBrokerWait)) << Joined(told);
    EXPECT_EQ(BrokerEntry(top), std::make_pair(kConnected, false));
    EXPECT_EQ(told, (std::vector<std::string>{"connected", "not connected: " + reason, "connected"})) << Joined(told);
  });
}

// Without --mqtt the menu has no broker entry.
TEST_F(LabMenu, WithoutABrokerTheMenuHasNoBrokerEntry) {
  StartDevice(1);
  LabSession lab(std::nullopt, requests_, [](const LabState&) { ADD_FAILURE() << "a state without a lab"; });
  host_.ShowLab(&lab);
  RunMainDialog([&](CMainDlg& dlg) { EXPECT_EQ(BrokerEntry(HostWindowOf(dlg).Widget()).first, "<none>"); });
}
