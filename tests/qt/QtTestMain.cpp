// The window tests need a QApplication before any widget exists. They run on Qt's offscreen
// platform unless QT_QPA_PLATFORM names another, so no display is needed; with VELNOR_XVFB=1
// they run on an X server of their own instead (see RealXTest.cpp).
#include <cstdlib>
#include <iostream>
#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

#include "qt/RealX.h"
#include "qt/Xvfb.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();  // listing needs no platform at all
  std::unique_ptr<Xvfb> server;
  if (!qEnvironmentVariableIsEmpty("VELNOR_XVFB")) {
    std::string error;
    server = Xvfb::Start(&error);
    if (server) {
      qputenv("DISPLAY", QByteArray::fromStdString(server->Display()));
      qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
      SetNoRealX("no X server: " + error);
      std::cerr << "no X server for the tests: " << error << std::endl;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || (!qEnvironmentVariableIsEmpty("VELNOR_XVFB") && !server))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  int status = 0;
  {
    QApplication application(argc, argv);
    status = RUN_ALL_TESTS();
  }
  return status;
}
