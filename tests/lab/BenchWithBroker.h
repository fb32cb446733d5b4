// A run of the program as a lab bench: a simulated device that "config.ini" opens as COM1 at
// start, and a broker of its own, both started before each test.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lab/Broker.h"
#include "sim/SimDevice.h"

template <class Base>
class BenchWithBroker : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    std::string error;
    device_ = SimDevice::Start(SimOptions{}, &error);
    ASSERT_TRUE(device_) << error;
    this->WriteConfig("1;115200;0;250;");
    ASSERT_TRUE(broker_.Start());
  }

  Broker broker_{this->root_ / "broker"};
  std::unique_ptr<SimDevice> device_;
};
