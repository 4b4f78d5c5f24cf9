// The firmware dialog's device tree as data: under a hidden root one item per
// port (its name as text, ordered by the number its name ends in), under each
// port one item per device seen on it (gateways first, then by the node
// number the device reports), each with the icon of its link and presence.
// Items are added and updated, never removed: a device or port that
// disappears keeps its item, greyed, until the tree is cleared. The dialog's
// tree control shows one of these and sorts with the same comparison.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "wx/FirmwareDevice.h"

// What a tree item carries: the device's node ID (0 for the root and the
// ports), its sort key (a port's trailing number, -1 as unsigned when it has
// none) and whether it is a gateway.
struct FirmwareTreeKey {
  int nodeID = 0;
  uint32_t sortKey = 0;
  bool isGateway = false;
};

// Gateways before other items, then the sort keys as unsigned numbers:
// -1, 0 or 1.
int CompareFirmwareTreeKeys(const FirmwareTreeKey& first, const FirmwareTreeKey& second);

// Indexes into the dialog's image list: 1 a present port, 2 an absent one;
// devices by link kind, present or greyed: 3/4 USB, 5/6 radio, 7/8 Bluetooth,
// 0 (no image) for any other kind.
enum FirmwareTreeIcon : int {
  kFirmwareIconNone = 0,
  kFirmwareIconPortPresent = 1,
  kFirmwareIconPortAbsent = 2,
  kFirmwareIconUsb = 3,
  kFirmwareIconRadio = 5,
  kFirmwareIconBluetooth = 7,
  kFirmwareIconCount = 9,
};
int FirmwarePortIcon(bool present);
int FirmwareDeviceIcon(int connectionType, bool present);

class FirmwareTreeModel {
public:
  struct DeviceItem {
    FirmwareTreeKey key;
    wxString text;
    int icon = kFirmwareIconNone;
  };
  struct PortItem {
    wxString text;
    FirmwareTreeKey key;
    int icon = kFirmwareIconNone;
    std::vector<DeviceItem> devices;  // sorted
  };
  // The item to select: a device under a port.
  struct Choice {
    wxString port;
    int nodeID = 0;
    bool operator==(const Choice&) const = default;
  };

  // Brings the items in line with the devices. In default mode (below 2) a
  // gateway reached over another gateway's radio is not shown under that
  // port. The choice is the device under `previousPort` with
  // `previousNode`, else the first device item met in the devices' order;
  // none while no device is shown.
  std::optional<Choice> Update(const std::vector<FirmwareDevice>& devices, int userMode,
                               const wxString& previousPort, int previousNode);
  void Clear() { ports_.clear(); }
  const std::vector<PortItem>& Ports() const { return ports_; }

private:
  std::vector<PortItem> ports_;  // sorted
};
