// One port as the GUI knows it: the connection dialog's port table, the scan
// of the ports present, the Connect dropdown's items.
//
// `name` is the library's port name (a serial device path kept exactly, a
// Bluetooth LE address, a network adapter name) and the port's key in every
// table; `description` the device's description, a BLE device's name or an
// adapter's MAC address, empty when unknown. `connectionType`: 0 serial,
// 1 Ethernet, 2 external link, 3 Bluetooth LE, 4 a port outside the table
// (replays among them). `portKind`: 1 from the serial port list, 2 a
// Bluetooth serial port, 0 anything else. A default record is what a lookup
// of an unknown port gives. A plain value, copied freely.
#pragma once

#include <wx/string.h>

struct PortInfo {
  wxString name;
  wxString description;
  int connectionType = 4;
  int portKind = 0;

  bool operator==(const PortInfo&) const = default;
};
