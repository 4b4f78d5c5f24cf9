#pragma once
// How the facade finds the data source of a port name, and the process-wide
// source lookup (LogColumnsSource) that dead reckoning and the TCP
// forwarding ask through: the same search, so they learn of a node exactly
// what the facade's node functions answer.
//
// The kinds are tried in a fixed order: a live connection (registered with
// a link), a conversion of that file, a replay ("log:" added when missing).
// A kind that has a source of the name but no transformer is passed over.
// Each registry is asked in its own call under its own lock, one after the
// other, and each source found is held only for the caller's call.
//
// A conversion is looked up with a find-only access: a conversion that ends
// and unregisters itself at any moment must not be replaced by an idle
// converter in the registry (that would refuse the file's next conversion).

#include <memory>
#include <string>
#include <vector>

#include "dll/LogColumnsSource.h"

namespace velmora {

class TransformSample;

class SourceLookup {
public:
  // The transformer of the first kind that answers; empty when none does.
  static std::shared_ptr<TransformSample> First(const std::wstring& name);
  // The transformers of every kind that answers, in the lookup order.
  static std::vector<std::shared_ptr<TransformSample>> All(const std::wstring& name);
};

// The facade's answer to the source lookups, registered as the process-wide
// default when the library loads.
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
