#include "dll/FacadeColumnsSource.h"

#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraConfig.h"
#include "dll/Velmora.h"
#include "dll/VelmoraLongOps.h"
#include "io/SourceRegistry.h"

namespace velmora {

std::vector<uint32_t> FacadeColumnsSource::GetNodeIDs(const std::wstring& port) const {
  return velmora::GetNodeIDs(port);
}

VelmoraConfig FacadeColumnsSource::GetConfiguration(const std::wstring& port, uint32_t node) const {
  return velmora::GetConfiguration(port, node);
}

DeviceInfo FacadeColumnsSource::GetDeviceInfo(const std::wstring& port, uint32_t node) const {
  return velmora::GetDeviceInfo(port, node);
}

std::map<uint32_t, Channel> FacadeColumnsSource::GetCustomChannels(uint64_t serialNr) const {
  return TransformSample::getCustomChannels(serialNr);
}

double FacadeColumnsSource::GetSamplingFrequency(const std::wstring& port, uint32_t node,
                                                 ConfigType type, int32_t instance,
                                                 int32_t instanceBit) const {
  return velmora::GetSamplingFrequency(port, node, type, static_cast<uint32_t>(instance),
                                       instanceBit);
}

bool FacadeColumnsSource::ConvertFileIsActive(const std::wstring& port) const {
  return velmora::ConvertFileIsActive(port);
}

std::optional<double> FacadeColumnsSource::GetLatestTimestamp(const std::wstring& port) const {
  const auto transformer = SourceRegistry::First(port);
  return transformer ? std::optional<double>(transformer->getLatestTimestamp()) : std::nullopt;
}

}  // namespace velmora
