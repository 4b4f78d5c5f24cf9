#pragma once
// What a part that knows a data source only by its name (a connection,
// conversion or replay, named by its port name) asks about it: its nodes,
// their configuration sets, identities and sampling rates, the custom channel
// layouts registered per serial number, and whether a conversion of that name
// runs. Dead reckoning, the TCP forwarding and LogColumns::UpdateCount ask
// it; a log writer is handed its source's context instead (LogContext). The
// library facade provides the process-wide lookup; tests provide their own.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ConfigType.h"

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
  // The custom channel layouts registered for a node's serial number, by
  // custom channel number; empty for serial number 0 or none registered.
  virtual std::map<uint32_t, Channel> GetCustomChannels(uint64_t serialNr) const = 0;
  // Sampling frequency in Hz of the node's configuration of a type (for axis
  // types `instance` is the sensor ID and `instanceBit` one bit of the
  // instance mask, -1 any); -1.0 when the source or the configuration is
  // unknown. A source without rates answers -1.0.
  virtual double GetSamplingFrequency(const std::wstring& port, uint32_t node, ConfigType type,
                                      int32_t instance, int32_t instanceBit) const;
  // Whether a log conversion of that name runs; a source without
  // conversions answers false.
  virtual bool ConvertFileIsActive(const std::wstring& port) const;
  // The latest sample time (seconds) over all nodes of the source, as its
  // sample transformer knows it; none when the source has no transformer
  // (then a log has no duration limit). A source without one answers none.
  virtual std::optional<double> GetLatestTimestamp(const std::wstring& port) const;

  // The process-wide lookup that UpdateCount(port) uses; none until the
  // facade registers one, and then a port has no nodes. A seam of the
  // context (io/Context.h; the library's in dll/FacadeWiring.cpp): set only
  // as a context becomes current or ends, with no other call into the
  // library in flight, so its pointer takes no lock; a test that needs
  // another lookup builds a context with it.
  static void SetDefault(std::shared_ptr<const LogColumnsSource> source);
  static std::shared_ptr<const LogColumnsSource> GetDefault();
};

}  // namespace velmora
