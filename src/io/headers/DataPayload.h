#pragma once
// The data payload of a data message: the bytes behind the data header's type
// field, a run of length-prefixed sub-messages:
//   byte 0  length of the sub-message, this byte included; 0: the rest of
//           the payload
//   byte 1  kind: bit 7 clear a sample message, bits 7-6 = 10 a
//           configuration message, 11 a command message
//   then    the body of that kind
// A sample message with more than 255 bytes left carries only the low eight
// bits of its length: its length is what is left with the low eight bits
// cleared, plus the length byte, as long as that fits in what is left.
//
// Walk reads the sub-messages in turn: configuration messages become
// configuration sets (protocol version 5), command messages command
// containers, and each sample message of a node other than 0 is handed to
// the caller's sample decoder. It keeps no state.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <source_location>
#include <span>
#include <vector>

namespace velmora {

class VelmoraConfig;
struct VelmoraCommands;

class DataPayload {
public:
  enum class Kind { Sample, Configuration, Command };

  static Kind KindOf(uint8_t kindByte);

  // Length of the sub-message at `pos` of payload[.., end) (pos + 1 < end,
  // end within the payload), from its length and kind bytes. May exceed what
  // is left; the caller checks.
  static size_t SubMessageLength(std::span<const uint8_t> payload, size_t pos, size_t end);

  // Decodes one sample sub-message payload[pos, pos + len). May throw.
  using SampleDecoder = std::function<void(size_t pos, size_t len)>;

  // Walks payload[start, end) and returns where it stopped: end when the
  // payload was used up, end - 1 when one byte was left over, the start of a
  // sub-message longer than what is left ("Received protocol packet too
  // short", threshold 0), or end for a range outside the payload (nothing is
  // read). A sub-message whose decoding throws is logged ("Exception parsing
  // data", threshold 0) and skipped; the walk goes on behind it. A
  // configuration set that holds no configuration is dropped; a command
  // container is kept even without a command. Sample messages of node 0 are
  // skipped. Log lines carry `where`, the decoder that walks; the trace line
  // of each step shows `sampleIndex` (the caller's count of samples so far)
  // when one is given.
  static size_t Walk(std::span<const uint8_t> payload, size_t start, size_t end, uint32_t node,
                     const SampleDecoder& onSample, std::vector<VelmoraConfig>& configs,
                     std::vector<VelmoraCommands>& commands,
                     std::source_location where = std::source_location::current(),
                     const uint32_t* sampleIndex = nullptr);
};

}  // namespace velmora
