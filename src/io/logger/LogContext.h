#pragma once
// What a log writer knows of its source's nodes: their identities,
// configuration sets (and so their channel maps and column counts), the
// custom channel layouts of their serial numbers, their gyroscope bias
// tables, whether the source is a conversion, and its latest sample time.
// The source hands its writer a context when the writer attaches and a new
// one whenever its own changes (a conversion's next pass has a transformer
// of its own), so a writer never looks its source up by name.
//
// A context answers for one source; its answers may change between calls
// (nodes join, configurations arrive). A context that counts its changes
// says so through Generation, and a writer then keeps what it asked until
// the count moves; one without a count is asked every time.
//
// Writers ask under their own lock: a context takes only its source's own
// leaf locks and never calls into a writer.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

class VelmoraConfig;
class TransformSample;
struct DeviceInfo;
struct Channel;

class LogContext {
public:
  virtual ~LogContext() = default;

  // Ascending node IDs of the source.
  virtual std::vector<uint32_t> NodeIDs() const = 0;
  // An empty set for an unknown node.
  virtual VelmoraConfig Configuration(uint32_t node) const = 0;
  // An empty record for an unknown node.
  virtual DeviceInfo Device(uint32_t node) const = 0;
  // The custom channel layouts of a serial number, by channel number.
  virtual std::map<uint32_t, Channel> CustomChannels(uint64_t serialNr) const;
  // The node's gyroscope bias table text; empty when it has none.
  virtual std::wstring GyroBiasTable(uint32_t node) const;
  // The node's global sampling rate in Hz; -1.0 when unknown.
  virtual double SamplingFrequency(uint32_t node) const;
  // The source is a log conversion.
  virtual bool Converting() const;
  // The latest sample time (seconds) over the source's nodes; none when
  // the source keeps no sample times.
  virtual std::optional<double> LatestTimestamp() const;
  // A count that moves whenever an answer above may change (the latest
  // sample time aside); none when the context does not count.
  virtual std::optional<uint64_t> Generation() const;

  // The context of a source kept by its transformer: what the transformer
  // has learnt of the nodes, the process-wide custom channel layouts, and
  // for a conversion its bias tables.
  static std::shared_ptr<const LogContext> Of(std::shared_ptr<TransformSample> transformer,
                                              bool conversion);
};

}  // namespace velmora
