// The facade's data and node functions: the sample buffers by exact name,
// and what the sources of a name know of their nodes (see SourceRegistry for
// the order in which the kinds of source are tried).

#include "data/DataBuffer.h"
#include "data/TransformSample.h"
#include "dll/DeviceInfoSources.h"
#include "dll/Velmora.h"
#include "io/SourceRegistry.h"

namespace velmora {

std::vector<Sample> DataGetSamples(const std::wstring& name, uint32_t node, uint32_t count,
                                   bool newest) {
  // Goes straight to the buffer without asking SourceRegistry, so the call does not depend on a
  // source being found for the name.
  return DataBuffer::GetSamples(name, node, count, newest);
}

// Nothing is preset here: after the call `lost` and `received` hold whatever GetStats left in
// them.
void DataGetStats(const std::wstring& name, uint32_t node, uint32_t& lost, uint32_t& received) {
  DataBuffer::GetStats(name, node, lost, received);
}

void DataClearStats(const std::wstring& name, uint32_t node) { DataBuffer::ClearStats(name, node); }

// Only the first source answers; nodes of further sources under the same name are not merged in.
// An empty result can also mean that no source was found.
std::vector<uint32_t> GetNodeIDs(const std::wstring& name) {
  const auto transformer = SourceRegistry::First(name);
  return transformer ? transformer->getNodeIDs() : std::vector<uint32_t>{};
}

void ClearNodeIDs(const std::wstring& name, const std::vector<uint32_t>& nodes,
                  bool clearValidatorOnly) {
  // Unlike the getters, which ask one source, clearing reaches every source of the name. An empty
  // `nodes` clears nothing.
  for (const auto& transformer : SourceRegistry::All(name)) {
    for (const uint32_t node : nodes) transformer->clearNodeIDs(node, clearValidatorOnly);
  }
}

double GetSamplingFrequency(const std::wstring& name, uint32_t node, ConfigType configType,
                            uint32_t sensorID, int32_t instance) {
  const auto transformer = SourceRegistry::First(name);
  // -1.0 stands for "no source"; a source's own result is passed on as it is.
  return transformer ? transformer->getSamplingFrequency(node, configType, sensorID, instance)
                     : -1.0;
}

VelmoraConfig GetConfiguration(const std::wstring& name, uint32_t node) {
  const auto transformer = SourceRegistry::First(name);
  return transformer ? transformer->getConfiguration(node) : VelmoraConfig();
}

// A source found by name settles the answer, whatever it returns. Only without one are the Fill
// entries searched, then Calibration, so Fill wins when both know the node; a default DeviceInfo
// means nobody did.
DeviceInfo GetDeviceInfo(const std::wstring& name, uint32_t node) {
  if (const auto transformer = SourceRegistry::First(name)) {
    return transformer->getDeviceInfo(node);
  }
  for (const auto kind : {DeviceInfoSources::Kind::Fill, DeviceInfoSources::Kind::Calibration}) {
    if (auto info = DeviceInfoSources::Find(kind, name, node)) return std::move(*info);
  }
  return DeviceInfo();
}

}  // namespace velmora
