#include "io/logger/ReplayColumnsSource.h"

#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "io/logger/LogReader.h"

namespace velmora {

std::vector<uint32_t> ReplayColumnsSource::GetNodeIDs(const std::wstring& port) const {
  const auto transformer = LogReader::getTransformer(port);
  return transformer ? transformer->getNodeIDs() : std::vector<uint32_t>{};
}

VelmoraConfig ReplayColumnsSource::GetConfiguration(const std::wstring& port, uint32_t node) const {
  const auto transformer = LogReader::getTransformer(port);
  return transformer ? transformer->getConfiguration(node) : VelmoraConfig();
}

DeviceInfo ReplayColumnsSource::GetDeviceInfo(const std::wstring& port, uint32_t node) const {
  const auto transformer = LogReader::getTransformer(port);
  return transformer ? transformer->getDeviceInfo(node) : DeviceInfo();
}

std::map<uint32_t, Channel> ReplayColumnsSource::GetCustomChannels(uint64_t serialNr) const {
  return TransformSample::getCustomChannels(serialNr);
}

double ReplayColumnsSource::GetSamplingFrequency(const std::wstring& port, uint32_t node,
                                                 ConfigType type, int32_t, int32_t) const {
  if (type != ConfigType::GlobalSamplingConfig) {
    return -1.0;
  }
  const auto transformer = LogReader::getTransformer(port);
  if (!transformer) {
    return -1.0;
  }
  const VelmoraConfig config = transformer->getConfiguration(node);
  if (!config.HasConfig(ConfigType::GlobalSamplingConfig)) {
    return -1.0;
  }
  return config.GetGlobalSamplingConfig().freq;
}

}  // namespace velmora
