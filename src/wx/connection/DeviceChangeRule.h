// Which device events the device-change watcher acts on, and its status
// line. An "add" or "remove" of a tty device with a device node counts when
// the device is real hardware (its device path lies outside
// /devices/virtual: no consoles, virtual terminals or pseudo-terminals) or a
// Bluetooth serial port (rfcomm, which the kernel keeps under the virtual
// devices). Every other action ("change", "bind", ...), subsystem or device
// is ignored. Names are kept exactly as the system gives them: a device path
// changed in case could not be opened, and the port keys are exact.
//
// Window-free (wxBase only); any thread.
#pragma once

#include <wx/string.h>

#include <optional>
#include <string>

// One event as the device manager reports it; absent fields are empty.
struct DeviceEvent {
  std::string action;
  std::string subsystem;
  std::string devpath;  // below /sys, e.g. /devices/pci0000:00/.../ttyUSB0
  std::string devnode;  // e.g. /dev/ttyUSB0
};

struct DeviceChange {
  wxString port;
  bool arrived = false;
  bool operator==(const DeviceChange&) const = default;
};

std::optional<DeviceChange> ClassifyDeviceEvent(const DeviceEvent& event);

// "Device available: <display>" or "Device removed: <display>".
wxString DeviceChangeMessage(bool arrived, const wxString& display);
