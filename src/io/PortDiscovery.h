#pragma once
// Serial and Bluetooth serial port discovery over sysfs.
//
// - Serial ports: the terminals of /sys/class/tty that sit on a device (USB
//   serial adapters, CDC ACM nodes, on-board UARTs that exist), keyed by the
//   path that opens them (/dev/ttyACM0: keys are exact, a lower-cased path
//   would not open). The description is the product text the USB device
//   reports (for the maker's node interface, vendor 0x16D0 product 0x090E,
//   that is its bus-reported description), else the USB interface's text,
//   else the driver's name. Ports whose description holds both "serial" and
//   "bluetooth" (any case) are left out: they belong to the Bluetooth list.
// - Bluetooth serial ports: the bound RFCOMM terminals (/dev/rfcommN) whose
//   remote device, named from BlueZ's storage
//   (/var/lib/bluetooth/<adapter>/<device>/info, key Name), has "tarsyn"
//   (any case) in its name; the name is the description.
// - The node interface's driver version: /sys/module/<driver>/version of the
//   driver bound to its interfaces, four numbers a.b.c.d read as
//   a*1000000 + b*10000 + c*100 + d; 0 when there is none.
//
// Everything is read afresh at every call, under an injectable root ("/" in
// use, a fake tree in tests). Nothing is logged or thrown for what is
// missing: a missing item is left out or empty. Calls may run on any thread.
//
// The transformer tells a USB or serial port from a Bluetooth one on its
// data path, so it does not walk sysfs: it reads the lists of the last walks
// through `ListComPorts` (the free function), which each such walk refreshes
// in the current context's transformer tables (data/TransformerTables.h).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/PortList.h"

namespace velmora {

// One USB device of the node interface.
struct UsbDeviceInfo {
  std::wstring deviceDesc;             // the USB interface's text, else the driver's name
  std::wstring busReportedDeviceDesc;  // the product text the device reports
  std::wstring manufacturer;
  std::wstring friendlyName;    // product text and " (<port>)" when a port is bound
  std::wstring driverVersion;   // /sys/module/<driver>/version as written
  std::wstring driverProvider;  // the bound driver's name
  std::wstring serial;          // the device's serial-number text
  int32_t vid = -1;             // -1 when unreadable
  int32_t pid = -1;
  std::wstring portName;  // the terminal bound to it (/dev/ttyACM0), empty when none
};

// One remote Bluetooth device with a bound RFCOMM port.
struct BluetoothPortInfo {
  std::wstring name;      // the device's name in BlueZ's storage
  std::wstring address;   // twelve upper-case hexadecimal digits
  std::wstring portName;  // /dev/rfcommN
};

class PortDiscovery {
public:
  static constexpr int32_t kNodeVendorId = 0x16D0;
  static constexpr int32_t kNodeProductId = 0x090E;

  explicit PortDiscovery(std::filesystem::path root = "/");

  // true: the serial ports; false: the Bluetooth serial ports. Port path ->
  // description; a later duplicate replaces the earlier description.
  PortMap ListComPorts(bool serial) const;
  // Two parallel lists in name order. When /sys/class/tty cannot be listed,
  // the terminal devices under /dev (ttyS, ttyUSB, ttyACM, ttyAMA, rfcomm)
  // with empty descriptions, unfiltered.
  void ListSerialPorts(std::vector<std::wstring>& names,
                       std::vector<std::wstring>& descriptions) const;
  // The node interface's USB devices by their sysfs name. False when the USB
  // device list cannot be read. sysfs knows present devices only, so
  // `presentOnly` changes nothing.
  bool ListUsbDevices(std::map<std::wstring, UsbDeviceInfo>& devices, bool presentOnly) const;
  // Selected Bluetooth ports by address; true when any.
  bool ListBluetoothPorts(std::map<std::wstring, BluetoothPortInfo>& ports) const;
  // The largest driver version of the node interface's devices, 0 when none.
  uint32_t ReadSerialDriverVersion() const;

  // "a.b.c.d" -> a*1000000 + b*10000 + c*100 + d (unsigned 32-bit); 0 when
  // it has fewer than four parts or a part is not a number.
  static uint32_t ParseDriverVersion(const std::wstring& text);
  // The readers of the texts found in the tree, each total (any text in,
  // an answer out):
  // a USB id attribute ("16d0"): up to four hexadecimal digits, else -1;
  static int32_t ParseUsbId(const std::string& text);
  // a Bluetooth address ("00:1a:7d:da:71:13") as twelve upper-case
  // hexadecimal digits, empty when it is not one;
  static std::wstring CompactAddress(const std::string& text);
  // the "Name" of the [General] group of a BlueZ device's info file, empty
  // when there is none.
  static std::wstring DeviceNameFromInfo(const std::string& text);

private:
  std::filesystem::path root;
};

// The library's port lists: a fresh walk (of the system's tree unless another
// root is given), whose list also becomes, beside the other kind's list of
// its last walk, the transformers' port list.
PortMap ListComPorts(bool serial, const PortDiscovery& discovery = PortDiscovery());
uint32_t ReadSerialDriverVersion();

}  // namespace velmora
