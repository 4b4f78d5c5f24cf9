#pragma once
// The replays' answer to the source lookups (LogColumnsSource): a source
// named "log:" and a file name, or just the file name, is the replay of that
// file, and its nodes, configurations and identities are those its
// transformer has learnt. The facade's lookup (FacadeColumnsSource) asks
// every kind of source; this one asks only replays, for callers that must
// reach the replay of a file (the calibration's log source) and the tests.
//
// Each lookup finds the replay under the registry's lock, releases it, and
// asks the transformer; it never takes a reader's lock, so a reader's own
// writer may look its source up while the reader reads.

#include "dll/LogColumnsSource.h"

namespace velmora {

class ReplayColumnsSource : public LogColumnsSource {
public:
  // Ascending; empty when there is no such replay.
  std::vector<uint32_t> GetNodeIDs(const std::wstring& port) const override;
  // An empty set when there is no such replay or node.
  VelmoraConfig GetConfiguration(const std::wstring& port, uint32_t node) const override;
  // An empty record when there is no such replay.
  DeviceInfo GetDeviceInfo(const std::wstring& port, uint32_t node) const override;
  // The layouts registered for the serial number (process-wide).
  std::map<uint32_t, Channel> GetCustomChannels(uint64_t serialNr) const override;
  // For the global sampling configuration its `freq`; -1.0 without a replay,
  // node or such configuration. Other configuration types answer -1.0: the
  // rates of single sensors are not derived here.
  double GetSamplingFrequency(const std::wstring& port, uint32_t node, ConfigType type,
                              int32_t instance, int32_t instanceBit) const override;
};

}  // namespace velmora
