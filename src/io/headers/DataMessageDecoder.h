#pragma once
// Turns the data payload of one message into the samples, configurations and
// commands of one node: the payload walk of DataPayload with every sample
// message cut into samples by VelmoraSamples, and then the work done on the
// message's samples as a whole with the source's transformer: a trailing
// status-only sample folded into the others (or kept for the node's next
// message), timing and loss accounting, pending status values, the filling of
// a single lost sample, the previous sample for interpolation, the node's
// battery state and the signal strength of the message.
//
// Shared by the node connection (received messages) and by log processing
// (stored messages), so a node's samples come out the same either way.
// Keeps no state: everything per node lives in the transformer, which locks
// for itself. The caller passes the output vectors empty.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace velmora {

struct Sample;
class TransformSample;
class VelmoraConfig;
struct VelmoraCommands;

class DataMessageDecoder {
public:
  // Decodes payload[start, end) of a message of `node` with sequence number
  // `sn`; returns where the walk stopped (see DataPayload::Walk). A sample
  // message the sample decoder cannot cut yields no samples (it counts as an
  // empty message); one that throws is logged and skipped.
  static size_t Decode(const std::vector<uint8_t>& payload, size_t start, size_t end, uint32_t node,
                       uint32_t sn, TransformSample& transform, std::vector<Sample>& samples,
                       std::vector<VelmoraConfig>& configs, std::vector<VelmoraCommands>& commands);

  // The same for a received message: node, routing, sequence number and
  // signal strength come from its headers. Without an addressing header
  // nothing is decoded and 0 is returned ("Parsing DataProtocol: no
  // addressing available", threshold 0).
  static size_t Decode(const std::vector<uint8_t>& payload, size_t start, size_t end,
                       const HeaderMap& headers, TransformSample& transform,
                       std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs,
                       std::vector<VelmoraCommands>& commands);
};

}  // namespace velmora
