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
#include <exception>
#include <functional>
#include <source_location>
#include <span>
#include <vector>

#include "dll/DebugLog.h"

namespace velmora {

class VelmoraConfig;
struct VelmoraCommands;

class DataPayload {
public:
  enum class Kind { Sample, Configuration, Command };

  static Kind KindOf(uint8_t kindByte) {
    if ((kindByte & 0x80) == 0) return Kind::Sample;
    return (kindByte & 0x40) == 0 ? Kind::Configuration : Kind::Command;
  }

  // Length of the sub-message at `pos` of payload[.., end) (pos + 1 < end,
  // end within the payload), from its length and kind bytes. May exceed what
  // is left; the caller checks.
  static size_t SubMessageLength(std::span<const uint8_t> payload, size_t pos, size_t end) {
    const size_t remaining = end - pos;
    const size_t b = payload[pos];
    if (b == 0) return remaining;
    if (remaining > 255 && KindOf(payload[pos + 1]) == Kind::Sample) {
      const size_t longLength = (remaining & ~size_t{0xFF}) + b;
      if (longLength <= remaining) return longLength;
    }
    return b;
  }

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

  // Walk with the decoder called directly, `onSample(pos, len)`: the data
  // decoder walks every received and every stored message, and a call
  // through a std::function per sub-message is a good part of a small
  // message's cost. The sub-message loop is here; what is rare (containers,
  // log lines) stays in DataPayload.cpp.
  template <typename OnSample>
  static size_t WalkWith(std::span<const uint8_t> payload, size_t start, size_t end, uint32_t node,
                         OnSample&& onSample, std::vector<VelmoraConfig>& configs,
                         std::vector<VelmoraCommands>& commands,
                         std::source_location where = std::source_location::current(),
                         const uint32_t* sampleIndex = nullptr);

private:
  // The trace line of one step (threshold 2).
  static void TraceStep(const std::source_location& where, size_t pos, size_t end,
                        const uint32_t* sampleIndex);
  // "Received protocol packet too short" (threshold 0).
  static void ReportTooShort(const std::source_location& where, std::span<const uint8_t> payload,
                             size_t pos, size_t len, size_t remaining);
  // "Exception parsing data" (threshold 0).
  static void ReportException(const std::source_location& where, size_t pos, size_t len,
                              const std::exception& e);
  // A configuration or command sub-message into its list; its exception is
  // reported and swallowed.
  static void DecodeContainer(std::span<const uint8_t> payload, size_t pos, size_t len,
                              std::vector<VelmoraConfig>& configs,
                              std::vector<VelmoraCommands>& commands,
                              const std::source_location& where);
};

template <typename OnSample>
size_t DataPayload::WalkWith(std::span<const uint8_t> payload, size_t start, size_t end,
                             uint32_t node, OnSample&& onSample,
                             std::vector<VelmoraConfig>& configs,
                             std::vector<VelmoraCommands>& commands, std::source_location where,
                             const uint32_t* sampleIndex) {
  if (start > end || end > payload.size()) return end;
  // The level is asked once per walk (one message), not once per step.
  const bool trace = debug::IsEnabled(2);
  size_t pos = start;
  while (pos + 1 < end) {
    if (trace) TraceStep(where, pos, end, sampleIndex);
    const size_t remaining = end - pos;
    const size_t len = SubMessageLength(payload, pos, end);
    if (len > remaining) {
      ReportTooShort(where, payload, pos, len, remaining);
      break;
    }
    if (KindOf(payload[pos + 1]) != Kind::Sample) {
      DecodeContainer(payload, pos, len, configs, commands, where);
    } else if (node != 0) {
      try {
        onSample(pos, len);
      } catch (const std::exception& e) {
        // One damaged sub-message does not cost the others of the message.
        ReportException(where, pos, len, e);
      }
    }
    pos += len;
  }
  return pos;
}

}  // namespace velmora
