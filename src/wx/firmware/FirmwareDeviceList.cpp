/*
 * Keeps one entry per node number, with the ports the node was seen on, and updates it from node
 * and port events. Losing a node or a port only clears present flags; of the methods here, only
 * KeepUpdating erases entries. A pointer from Find leads into devices_ and must not be held across
 * that call.
 */
#include "wx/firmware/FirmwareDeviceList.h"

#include <algorithm>

#include "wx/firmware/FirmwareFrame.h"

bool FirmwareDeviceList::NodeUpdate(FirmwareFrame& frame, const wxString& port, int node,
                                    bool removed) {
  // False means that the port is not one of the window's live connections and nothing was changed.
  // A removal for an unknown node still returns true.
  if (port.empty() || port.StartsWith("log:") || !frame.GetPortState(port)) return false;
  // A node of 0 or less stands for the whole port. On a removal with only node 5 still listed,
  // device 5 stays present and device 7 does not; without a removal, both are marked present
  // there.
  if (node <= 0) {
    const std::vector<uint32_t> listed = frame.GetNodeIDs(port);
    for (FirmwareDevice& device : devices_) {
      const bool stillListed =
          std::find(listed.begin(), listed.end(), device.nodeID) != listed.end();
      for (FirmwareDevicePort& entry : device.ports) {
        if (entry.port == port) entry.present = stillListed || !removed;
      }
    }
    return true;
  }
  const auto id = static_cast<uint32_t>(node);
  FirmwareDevice* device = Find(id);
  if (removed) {
    // A lost node changes only its presence: the window would list a node
    // again whose identity it is asked for after it dropped it.
    if (!device) return true;
    for (FirmwareDevicePort& entry : device->ports) {
      if (entry.port == port) entry.present = false;
    }
    return true;
  }
  if (!device) {
    devices_.emplace_back();
    device = &devices_.back();
    device->nodeID = id;
  }
  const velmora::DeviceInfo info = frame.GetDeviceInfo(port, id);
  const uint32_t reported = info.GetNodeID();
  // While the reported number is 0, the sort key and gateway flag keep their earlier values.
  if (reported != 0) {
    device->sortKey = reported;
    device->isGateway = info.IsGateway();
  }
  // A node that has not told its number yet keeps the name it was first
  // given, until it does.
  if (device->name.empty() || reported != 0) {
    device->name = frame.GetNodeName(id, port, true);
    device->title = frame.GetNodeName(id, port, false);
  }
  device->defaultMode = frame.GetUserMode() < 2;
  auto entry = std::find_if(device->ports.begin(), device->ports.end(),
                            [&](const FirmwareDevicePort& p) { return p.port == port; });
  if (entry == device->ports.end()) {
    device->ports.push_back(FirmwareDevicePort{port, 0, false});
    // push_back invalidates the iterator found above, so it is taken anew from the end.
    entry = device->ports.end() - 1;
  }
  entry->present = true;
  entry->connectionType = static_cast<int>(info.GetConnectionType());
  return true;
}

void FirmwareDeviceList::SerialUpdate(const wxString& port, bool open) {
  for (FirmwareDevice& device : devices_) {
    for (FirmwareDevicePort& entry : device.ports) {
      // Opening a port marks every device once seen on it as present, before any of its nodes has
      // reported again.
      if (entry.port == port) entry.present = open;
    }
  }
}

void FirmwareDeviceList::KeepUpdating() {
  // The devices that remain keep their order but may move in memory.
  devices_.erase(std::remove_if(devices_.begin(), devices_.end(),
                                [](const FirmwareDevice& d) { return !d.updating; }),
                 devices_.end());
}

void FirmwareDeviceList::StopUpdating() {
  for (FirmwareDevice& device : devices_) device.updating = false;
}

bool FirmwareDeviceList::AnyUpdating() const {
  return std::any_of(devices_.begin(), devices_.end(),
                     [](const FirmwareDevice& d) { return d.updating; });
}

FirmwareDevice* FirmwareDeviceList::Find(uint32_t node) {
  const auto it = std::find_if(devices_.begin(), devices_.end(),
                               [node](const FirmwareDevice& d) { return d.nodeID == node; });
  return it == devices_.end() ? nullptr : &*it;
}
