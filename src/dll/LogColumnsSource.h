#pragma once
// What LogColumns::UpdateCount needs to know about a data source: its nodes,
// their configuration sets and identities, and the custom channel layouts
// registered per serial number. The library facade provides the process-wide
// lookup; tests provide their own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class VelmoraConfig;
struct DeviceInfo;
struct Channel;

class LogColumnsSource {
public:
  virtual ~LogColumnsSource() = default;
  virtual std::vector<uint32_t> GetNodeIDs(const std::wstring& port) const = 0;
  virtual VelmoraConfig GetConfiguration(const std::wstring& port, uint32_t node) const = 0;
  virtual DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) const = 0;
  // The custom channel layouts registered for a node's serial number.
  virtual std::vector<Channel> GetCustomChannels(uint64_t serialNr) const = 0;

  // The process-wide lookup that UpdateCount(port) uses; none until the
  // facade registers one, and then a port has no nodes.
  static void SetDefault(std::shared_ptr<const LogColumnsSource> source);
  static std::shared_ptr<const LogColumnsSource> GetDefault();
};

}  // namespace velmora
