/*
 * Keeps records in a map of maps, port first and node second. Store looks up the old record
 * through Find before writing, because what it reports depends on the state before the write.
 */
#include "wx/shell/DeviceInfoCache.h"

namespace {

bool DeviceInfoKnown(const velmora::DeviceInfo& info) {
  return info.hardwareID != velmora::ServiceHardwareTypeID{};
}

}  // namespace

// The pointer leads into the map: a later Store for the same node overwrites what it shows, and
// removing the node or port leaves it dangling.
const velmora::DeviceInfo* DeviceInfoCache::Find(const std::wstring& port, uint32_t node) const {
  const auto byPort = records_.find(port);
  if (byPort == records_.end()) return nullptr;
  const auto byNode = byPort->second.find(node);
  return byNode == byPort->second.end() ? nullptr : &byNode->second;
}

DeviceInfoCache::Stored DeviceInfoCache::Store(const std::wstring& port, uint32_t node,
                                               const velmora::DeviceInfo& record) {
  Stored result;
  bool wasKnown = false;
  if (const velmora::DeviceInfo* cached = Find(port, node); cached && DeviceInfoKnown(*cached)) {
    if (!DeviceInfoKnown(record)) return result;
    wasKnown = true;
  }
  // Creates an empty entry for a new node, so `changed` then compares against default values and
  // is true for a first record with a hardware ID.
  velmora::DeviceInfo& entry = records_[port][node];
  result.stored = true;
  result.changed = record.hardwareID != entry.hardwareID || record.serialNr != entry.serialNr;
  entry = record;
  result.firstKnown = !wasKnown && DeviceInfoKnown(record);
  return result;
}

void DeviceInfoCache::RemovePort(const std::wstring& port) { records_.erase(port); }

void DeviceInfoCache::RemoveNode(const std::wstring& port, uint32_t node) {
  const auto byPort = records_.find(port);
  if (byPort != records_.end()) byPort->second.erase(node);
}
