#pragma once
// The serial ports of the computer as the port discovery lists them, reached
// through this interface so that the data model does not depend on the links.

#include <map>
#include <string>
#include <utility>

namespace velmora {

// Port name, exactly as it opens the port (/dev/ttyACM0) -> description.
using PortMap = std::map<std::wstring, std::wstring>;

class PortList {
public:
  virtual ~PortList() = default;
  // true: the ports of USB and serial devices; false: the Bluetooth serial
  // ports. Never fails (an empty map when nothing is found). It is consulted
  // on the data path for every node of a serial source whose kind of link is
  // not known yet, so it answers from a list kept by the discovery, not by
  // enumerating the system on each call.
  virtual PortMap ListComPorts(bool usbAndSerial) const = 0;

protected:
  PortList() = default;
  PortList(const PortList&) = default;
  PortList& operator=(const PortList&) = default;
};

// The two lists of the port discovery's walks, fixed once made: a walk makes
// new lists, so a transformer asking the old ones needs no lock.
class PortLists final : public PortList {
public:
  PortLists(PortMap usbAndSerial, PortMap bluetooth)
      : serialPorts(std::move(usbAndSerial)), bluetoothPorts(std::move(bluetooth)) {}
  PortMap ListComPorts(bool usbAndSerial) const override {
    return usbAndSerial ? serialPorts : bluetoothPorts;
  }

private:
  const PortMap serialPorts;
  const PortMap bluetoothPorts;
};

}  // namespace velmora
