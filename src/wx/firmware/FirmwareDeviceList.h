// The firmware dialog's devices: every node or gateway the main window
// reported on one of its ports, in the order first seen, with the ports it
// was seen on and whether it is there now. A device that disappears stays
// (shown greyed) until a refresh, which keeps only the devices being updated.
//
// Window-free (wxBase only); GUI thread only.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "wx/FirmwareDevice.h"

class FirmwareFrame;

class FirmwareDeviceList {
public:
  // A node of a port seen (removed false: listed with the identity and
  // names the window gives) or lost (only absent on that port; a node never
  // seen is not listed); node 0 or below: the port's node list was
  // refreshed, so each device of the port is present exactly when the
  // window still lists it (or nothing was removed). False when the report
  // is not for a live port the window knows (empty, a replay "log:..." or
  // unknown), which changes nothing.
  bool NodeUpdate(FirmwareFrame& frame, const wxString& port, int node, bool removed);
  // A port opened or closed: every device entry of that port follows it.
  void SerialUpdate(const wxString& port, bool open);
  // Before a refresh: only the devices being updated stay.
  void KeepUpdating();
  // A confirmed close: no device is updating any more.
  void StopUpdating();
  bool AnyUpdating() const;

  // The first device with that node ID; null when none has it.
  FirmwareDevice* Find(uint32_t node);
  const std::vector<FirmwareDevice>& Devices() const { return devices_; }

private:
  std::vector<FirmwareDevice> devices_;
};
