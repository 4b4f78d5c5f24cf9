/*
 * Turns the device list into sorted port and device items and holds the ordering and icon rules
 * they use. Update walks each device's port entries, finds or adds the port item and the device
 * item under it, rewrites the device item and sorts. Items stay until Clear, so repeated calls
 * build on the earlier ones.
 */
#include "wx/firmware/FirmwareTreeModel.h"

#include <algorithm>

#include "data/DeviceInfo.h"
#include "wx/common/NumberTexts.h"

// A gateway with key 9 comes before a node with key 2. Ports are not gateways, so their number
// alone decides, and a port without one (-1 as unsigned) goes last.
int CompareFirmwareTreeKeys(const FirmwareTreeKey& first, const FirmwareTreeKey& second) {
  if (first.isGateway != second.isGateway) return first.isGateway ? -1 : 1;
  if (first.sortKey == second.sortKey) return 0;
  return first.sortKey < second.sortKey ? -1 : 1;
}

int FirmwarePortIcon(bool present) {
  return present ? kFirmwareIconPortPresent : kFirmwareIconPortAbsent;
}

int FirmwareDeviceIcon(int connectionType, bool present) {
  using velmora::DeviceConnection;
  int icon = kFirmwareIconNone;
  switch (static_cast<DeviceConnection>(connectionType)) {
    case DeviceConnection::Serial: icon = kFirmwareIconUsb; break;
    case DeviceConnection::Routed: icon = kFirmwareIconRadio; break;
    case DeviceConnection::BluetoothSerial:
    case DeviceConnection::BluetoothLE: icon = kFirmwareIconBluetooth; break;
    // Returns at once, because adding 1 to "no image" for an absent device would give the icon of
    // a present port.
    default: return kFirmwareIconNone;
  }
  // Each link's greyed image follows its normal one.
  return present ? icon : icon + 1;
}

namespace {

template <class Item>
void SortFirmwareTreeItems(std::vector<Item>& items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return CompareFirmwareTreeKeys(a.key, b.key) < 0;
  });
}

}  // namespace

std::optional<FirmwareTreeModel::Choice> FirmwareTreeModel::Update(
    const std::vector<FirmwareDevice>& devices, int userMode, const wxString& previousPort,
    int previousNode) {
  constexpr int kRadio = static_cast<int>(velmora::DeviceConnection::Routed);
  std::optional<Choice> chosen;
  for (const FirmwareDevice& device : devices) {
    const int node = static_cast<int>(device.nodeID);
    for (const FirmwareDevicePort& entry : device.ports) {
      // Skipped before the port lookup, so this entry alone does not create a port item.
      if (userMode < 2 && device.isGateway && entry.connectionType == kRadio) continue;
      auto port = std::find_if(ports_.begin(), ports_.end(),
                               [&](const PortItem& p) { return p.text == entry.port; });
      if (port == ports_.end()) {
        PortItem added;
        added.text = entry.port;
        added.key.sortKey = static_cast<uint32_t>(GetTrailingNumber(entry.port));
        ports_.push_back(added);
        port = ports_.end() - 1;
      }
      port->icon = FirmwarePortIcon(entry.present);
      auto item = std::find_if(port->devices.begin(), port->devices.end(),
                               [&](const DeviceItem& d) { return d.key.nodeID == node; });
      if (item == port->devices.end()) {
        port->devices.emplace_back();
        item = port->devices.end() - 1;
      }
      item->key = FirmwareTreeKey{node, device.sortKey, device.isGateway};
      item->text = device.name;
      item->icon = FirmwareDeviceIcon(entry.connectionType, entry.present);
      // The first item shown is the fallback; a later match with the previous selection replaces
      // it.
      if (!chosen || (entry.port == previousPort && node == previousNode))
        chosen = Choice{entry.port, node};
      // Sorting moves the elements, so `item` may no longer refer to this device afterwards.
      SortFirmwareTreeItems(port->devices);
    }
    SortFirmwareTreeItems(ports_);
  }
  return chosen;
}
