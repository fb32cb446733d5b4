// The main dialog with COM1 a symbolic link to a device on a pseudo-terminal, as a bench names
// its adapter, and "config.ini" naming COM1, so that start-up opens it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial/SerialPortNames.h"
#include "serial/ConfigFile.h"
#include "support/Pty.h"

template <class Base>
class LinkedAdapter : public Base {
 protected:
  LinkedAdapter() : link_((this->dir_.Path() / "adapter").string()) {
    Relink();
    this->settings_.names->Assign(1, link_);
    this->WriteFile(kConfigFileName, "1;115200;0;250;");
  }

  // Points the link at whichever device is plugged in now.
  void Relink() {
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(device_->DevicePath(), link_);
  }
  // A new device behind the same link. The old one is kept, so that its terminal number
  // cannot come back as the new device's.
  void NewDevice() {
    old_.push_back(std::move(device_));
    device_ = std::make_unique<Pty>();
    Relink();
  }

  const std::string link_;
  std::unique_ptr<Pty> device_ = std::make_unique<Pty>();
  std::vector<std::unique_ptr<Pty>> old_;
};
