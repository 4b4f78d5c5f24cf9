#pragma once
// The road of one received message, as a short list of stages named in one
// table (ReceivePipeline.cpp). The headers only parse; the stages act on
// what they parsed, in this order:
//   chain part, once the header chain is parsed (GeneralProtocolHeader):
//     "transport"      a transport frame to the node's transport handler;
//     "service"        a service answer, decoded against the request it
//                      answers, to the connection's listeners;
//     "reprogramming"  a reprogramming answer (its result byte) likewise;
//   data part, for a data message's payload:
//     "data decode"    the payload into samples, configurations and commands
//                      (DataProtocolHeader::parse);
//     "timing and status merge"  a trailing status-only sample onto the one
//                      before it (or held for the node's next message, or a
//                      status message of its own), the message's timing and
//                      loss accounting, held status values onto its first
//                      sample;
//     "lost-sample fill"  a single lost sample filled in by interpolation,
//                      the last sample kept for the next fill;
//     "orientation"    the node's engine (cached by the receiving thread until
//                      the orientation registry changes) takes its sensor
//                      choice from each configuration and gives samples
//                      without an orientation one, all in one hold of the
//                      registry's lock, with its Euler angles unless the
//                      source omits them (TransformSample::omitEulerAngles);
//     "node status"    the node's battery state from the samples' status;
//     "command answers"  status answers to the battery state, I/O events
//                      and input reads as an I/O sample after the decoded
//                      ones; every answer stays in the commands, where the
//                      source's subscribers take theirs (flash and logging
//                      answers, CommandAnswerListener.h).
// The live connection runs both parts on its link's receiving thread, the
// reliable transport the chain part of each message it reassembled, and log
// decoding the data part of each stored message, so a node's samples come out
// the same either way.
//
// Keeps no state: what lasts per node lives in the source's transformer,
// which locks for itself. A stage holds no lock while it calls the
// connection or a transport handler.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora {

class CachedHeaders;
struct MessageOrigin;
class ProtocolConnection;
struct Sample;
class TransformSample;
class VelmoraConfig;
struct VelmoraCommands;

class ReceivePipeline {
public:
  // Parses the chain of buffer[start, end) into `headers` and runs the chain
  // stages with `connection` (none for a stored message: the chain is only
  // parsed). A stage acts only when the map holds an addressing header; an
  // unsolicited service message (request ID 255) answers nothing. Exceptions
  // of the transport handler, and of PostServiceResponse for a reprogramming
  // answer, are passed on; a service answer that cannot be matched or
  // decoded is logged ("Exception parsing ServiceProtocol", threshold 0) and
  // dropped. Returns what the parse found.
  static GeneralProtocolHeader::Chain RunChain(
      ProtocolConnection* connection, std::span<const uint8_t> buffer, size_t start, size_t end,
      std::shared_ptr<HeaderMap>& headers,
      GeneralProtocolHeader::ChainSource source = GeneralProtocolHeader::ChainSource::Link);
  // The same with headers kept from message to message, parsed over
  // (GeneralProtocolHeader::parseInto): afterwards they hold this chain's
  // headers and nothing else, and a message of the last one's shape
  // allocates no header. The transport stage hands their map on with a
  // transport frame; the next parse then begins another.
  static GeneralProtocolHeader::Chain RunChainInto(ProtocolConnection* connection,
                                                   std::span<const uint8_t> buffer, size_t start,
                                                   size_t end, CachedHeaders& kept);

  // Runs the data stages over payload[start, end) of one message from
  // `origin` with the source's transformer, appending to the caller's
  // (empty) vectors: the node's route kept up to date where the origin
  // tells it, and the first sample given the message's signal strength.
  // Returns where the decoder stopped (see DataProtocolHeader::parse). A
  // received message whose chain held no addressing entry decodes nothing
  // and 0 is returned ("Parsing DataProtocol: no addressing available",
  // threshold 0). Never throws for bad bytes; an answer the stage could not
  // take is logged ("command response not handled").
  static size_t RunData(std::span<const uint8_t> payload, size_t start, size_t end,
                        const MessageOrigin& origin, TransformSample& transform,
                        std::vector<Sample>& samples, std::vector<VelmoraConfig>& configs,
                        std::vector<VelmoraCommands>& commands);
};

}  // namespace velmora
