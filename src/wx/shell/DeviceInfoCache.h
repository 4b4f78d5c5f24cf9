// The main window's cache of device information per port and node. A record
// counts as known once it carries a hardware ID (from the node's version
// reply); a known record is never replaced by one without. Window-free.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "data/DeviceInfo.h"

class DeviceInfoCache {
public:
  // What storing a fetched record did.
  struct Stored {
    bool stored = false;
    // The hardware ID or serial number differs from the cached one.
    bool changed = false;
    // The node's first known record: the moment to announce newer firmware.
    bool firstKnown = false;
  };

  const velmora::DeviceInfo* Find(const std::wstring& port, uint32_t node) const;
  Stored Store(const std::wstring& port, uint32_t node, const velmora::DeviceInfo& record);
  void RemovePort(const std::wstring& port);
  void RemoveNode(const std::wstring& port, uint32_t node);

private:
  std::map<std::wstring, std::map<uint32_t, velmora::DeviceInfo>> records_;
};
