#pragma once
// What log processing (conversion, merging) needs of the sample decoding of a
// source's transformer: the decoders of a node's data payload, and the
// timing that puts a node's frame counters on the scale of sequence numbers.
//
// The decoders live with the sample decoding; they are handed in through the
// current instance, so the log processing stays independent of how a payload
// is cut into samples. The default is the sample decoding
// (VelmoraLogDecoding). The members of this base decode no payload (a record
// still yields its node, sequence number, source information and
// configuration records) and leave frame counters as they are.
//
// The current instance is a seam of the current context (io/Context.h): set
// only as a context becomes current or ends, with no other call into the
// library in flight, and unchanged for the context's life, so it takes no
// lock; a test that needs another decoding builds a context with it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "data/MessageOrigin.h"
#include "data/TimingInfo.h"

namespace velmora {

struct Sample;
class VelmoraConfig;
struct VelmoraCommands;
class TransformSample;

class LogDecoding {
public:
  virtual ~LogDecoding() = default;

  // Decodes the data payload record[start, end) from `origin` (a node data
  // record's node and serial number, or what a stored message's headers
  // tell) with the transformer's per-node state and appends what it finds;
  // returns the position after what it decoded, at most `end`. Default:
  // decodes nothing and returns `start`.
  virtual size_t parseData(TransformSample& transformer, std::span<const uint8_t> record,
                           size_t start, size_t end, const MessageOrigin& origin,
                           std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs,
                           std::vector<VelmoraCommands>& commands) const;

  // Missing samples of the transformer's nodes are filled by interpolation
  // (the CSV output asks for it). Default: nothing.
  virtual void enableInterpolation(TransformSample& transformer) const;

  // The node's last sequence number of a message with samples; 0 when none.
  // Default: 0.
  virtual uint32_t getLastSn(TransformSample& transformer, uint32_t node) const;
  // The node's timing (its `valid` flag says whether it is complete).
  // Default: the transformer's cached timing, else an invalid one.
  virtual TimingInfo getTimingInfo(TransformSample& transformer, uint32_t node) const;
  // Samples per message of the node's timing; 0 when unknown. Default: 0.
  virtual uint32_t getSamplesPerMessage(TransformSample& transformer, uint32_t node) const;
  // The sequence number of sample index `index` at `phase` of the timing.
  // Default: the index itself.
  virtual uint32_t sampleIndexToSn(int64_t index, uint8_t phase, const TimingInfo& info) const;

  // The current context's instance (the sample decoding unless its seam set
  // another; an empty pointer restores it). Set only by a context's seam.
  static void SetCurrent(std::shared_ptr<const LogDecoding> decoding);
  static std::shared_ptr<const LogDecoding> GetCurrent();
};

}  // namespace velmora
