#pragma once
// The process-wide source lookup (LogColumnsSource) that dead reckoning and
// the TCP forwarding ask through, registered as the default when the library
// loads. It answers with the facade's node functions, which find a name's
// sources in SourceRegistry (live, conversion, replay), so they learn of a
// node exactly what the facade answers.

#include <memory>
#include <string>
#include <vector>

#include "dll/LogColumnsSource.h"

namespace velmora {

class FacadeColumnsSource : public LogColumnsSource {
public:
  std::vector<uint32_t> GetNodeIDs(const std::wstring& port) const override;
  VelmoraConfig GetConfiguration(const std::wstring& port, uint32_t node) const override;
  DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) const override;
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t serialNr) const override;
  // `instance` is the sensor ID (or group index), `instanceBit` the
  // instance (-1 any), as the transformer takes them.
  double GetSamplingFrequency(const std::wstring& port, uint32_t node, ConfigType type,
                              int32_t instance, int32_t instanceBit) const override;
  bool ConvertFileIsActive(const std::wstring& port) const override;
  std::optional<double> GetLatestTimestamp(const std::wstring& port) const override;
};

}  // namespace velmora
