/*
 * Gives the RealX fixture its tools. It runs xdotool and setxkbmap as child processes and fails
 * the test unless each ends with status 0. It builds xdotool pointer-and-click arguments in screen
 * coordinates. It skips each test unless Qt runs on xcb with both tools installed. The test
 * program's call to SetNoRealX replaces the skip message.
 */
#include "qt/RealX.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Skip reason used when the platform is not xcb and SetNoRealX was never called.
std::string noRealX = "runs only on an X server of its own (VELNOR_XVFB=1)";

constexpr int kToolTimeoutMs = 30000;

// Runs `program` with `args` to its end; its exit status, or -1 when it did not run or end.
int RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(program, args);
  // -1 covers a failed start, no end within 30 seconds, or a crash.
  if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

}  // namespace

void SetNoRealX(std::string reason) { noRealX = std::move(reason); }

void RealX::SetUp() {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << noRealX;
  for (const char* tool : {"xdotool", "setxkbmap"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  // Each test starts on the US layout, whatever layout an earlier test left.
  SetLayout("us");
}

void RealX::Xdotool(const QStringList& args) { ASSERT_EQ(RunTool("xdotool", args), 0) << args.join(' ').toStdString(); }

void RealX::SetLayout(const QString& layout) { ASSERT_EQ(RunTool("setxkbmap", {layout}), 0) << layout.toStdString(); }

QStringList RealX::ClickArgs(const QWidget* widget, QPoint at) {
  // xdotool moves in screen coordinates: a widget whose origin is at screen (100, 50) turns `at`
  // (10, 5) into 110 55.
  const QPoint global = widget->mapToGlobal(at);
  return {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"};
}

QStringList RealX::ClickArgs(const QWidget* widget) { return ClickArgs(widget, widget->rect().center()); }
