/*
 * Builds a fake sysfs and /dev tree under a fresh temporary root. The constructor makes the class,
 * bus and by-id folders. Plug and AddOnBoard add device folders, attribute files, driver links
 * with absolute targets inside the root, each tty's class entry with its device link, and a device
 * node. Unplug removes what Plug made for one adapter, and the destructor removes the whole root.
 */
#include "support/FakeSerialHost.h"

#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each attribute ends in a newline, as sysfs files do.
void WriteAttribute(const fs::path& file, const std::string& value) { std::ofstream(file) << value << "\n"; }

fs::path UsbDevice(const fs::path& root, const std::string& socket) {
  // Socket "1-2" gives <root>/sys/devices/pci0000:00/usb1/1-2.
  return root / "sys/devices/pci0000:00/usb1" / socket;
}

}  // namespace

FakeSerialHost::FakeSerialHost() {
  std::string pattern = (fs::temp_directory_path() / "velnor-host-XXXXXX").string();
  if (::mkdtemp(pattern.data())) root_ = pattern;
  for (const char* folder :
       {"sys/class/tty", "sys/bus/usb/drivers", "sys/bus/usb-serial/drivers", "sys/bus/serial-base/drivers/port",
        "sys/bus/platform/drivers/serial8250", "dev/serial/by-id"})
    fs::create_directories(root_ / folder);
}

FakeSerialHost::~FakeSerialHost() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

SerialPortNames::Roots FakeSerialHost::Roots() const {
  return {(root_ / "sys/class/tty").string(), (root_ / "dev").string(), (root_ / "dev/serial/by-id").string(),
          Assignments().string()};
}

void FakeSerialHost::Plug(const Usb& usb, const std::optional<std::string>& node) {
  const bool acm = usb.tty.rfind("ttyACM", 0) == 0;
  const fs::path device = UsbDevice(root_, usb.socket);
  const fs::path interface = device / (usb.socket + ":1.0");
  fs::create_directories(interface);
  // usbId "0403:6001" is split at fixed offsets into "0403" and "6001", so it must have that
  // vendor:product form.
  WriteAttribute(device / "idVendor", usb.usbId.substr(0, 4));
  WriteAttribute(device / "idProduct", usb.usbId.substr(5));
  if (!usb.serial.empty()) WriteAttribute(device / "serial", usb.serial);
  WriteAttribute(device / "product", usb.product);
  WriteAttribute(interface / "bInterfaceNumber", "00");
  fs::create_directories(root_ / "sys/bus/usb/drivers" / usb.driver);
  fs::create_directory_symlink(root_ / "sys/bus/usb/drivers" / usb.driver, interface / "driver");
  fs::path ttyDevice = interface;
  if (!acm) {  // usb-serial puts a port device of its own between the interface and the tty
    ttyDevice = interface / usb.tty;
    fs::create_directories(ttyDevice);
    fs::create_directories(root_ / "sys/bus/usb-serial/drivers" / usb.driver);
    fs::create_directory_symlink(root_ / "sys/bus/usb-serial/drivers" / usb.driver, ttyDevice / "driver");
  }
  fs::create_directories(root_ / "sys/class/tty" / usb.tty);
  // The class entry's device link leads to the interface for a ttyACM name, or otherwise to the
  // usb-serial port device beneath it.
  fs::create_directory_symlink(ttyDevice, root_ / "sys/class/tty" / usb.tty / "device");
  if (node)
    fs::create_symlink(*node, Dev(usb.tty));
  else
    std::ofstream(Dev(usb.tty)) << "";
  // The target is relative: dev/serial/by-id/<byId> resolves to dev/<tty>.
  if (!usb.byId.empty()) fs::create_symlink("../../" + usb.tty, root_ / "dev/serial/by-id" / usb.byId);
}

void FakeSerialHost::Unplug(const Usb& usb) {
  if (!usb.byId.empty()) fs::remove(root_ / "dev/serial/by-id" / usb.byId);
  fs::remove(Dev(usb.tty));
  fs::remove_all(root_ / "sys/class/tty" / usb.tty);
  // The driver folders under sys/bus stay, since other adapters may link to them.
  fs::remove_all(UsbDevice(root_, usb.socket));
}

void FakeSerialHost::AddOnBoard(const std::string& tty, const std::string& driver, std::optional<int> type,
                                bool typeReadable, const std::optional<std::string>& node) {
  const bool serialBase = driver == "port";
  // tty "ttyS0" with driver "port" sits at sys/devices/platform/serial8250/serial8250:0/ttyS0;
  // with any other driver it sits at sys/devices/platform/serial8250/ttyS0.
  const fs::path device = root_ / "sys/devices/platform/serial8250" / (serialBase ? "serial8250:0/" + tty : tty);
  fs::create_directories(device);
  const fs::path driverFolder =
      serialBase ? root_ / "sys/bus/serial-base/drivers/port" : root_ / "sys/bus/platform/drivers" / driver;
  fs::create_directories(driverFolder);
  fs::create_directory_symlink(driverFolder, device / "driver");
  if (serialBase) {
    fs::create_directories(root_ / "sys/bus/platform/drivers/serial8250");
    // The error code absorbs the failure when an earlier serial-base port has already made this
    // link.
    std::error_code exists;
    fs::create_directory_symlink(root_ / "sys/bus/platform/drivers/serial8250",
                                 root_ / "sys/devices/platform/serial8250/driver", exists);
  }
  const fs::path entry = root_ / "sys/class/tty" / tty;
  fs::create_directories(entry);
  fs::create_directory_symlink(device, entry / "device");
  if (type) {
    WriteAttribute(entry / "type", std::to_string(*type));
    // fs::perms::none leaves mode 000, so only a caller holding CAP_DAC_OVERRIDE can still open
    // the file.
    if (!typeReadable) fs::permissions(entry / "type", fs::perms::none);
  }
  if (node)
    fs::create_symlink(*node, Dev(tty));
  else
    std::ofstream(Dev(tty)) << "";
}
