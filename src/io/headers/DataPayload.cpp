#include "io/headers/DataPayload.h"

#include <exception>

#include "data/Fields.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// Configuration messages inside a data payload are read with the one-byte
// type-field head of protocol version 5.
constexpr uint32_t kPayloadConfigFirstLen = 5;

}  // namespace

DataPayload::Kind DataPayload::KindOf(uint8_t kindByte) {
  if ((kindByte & 0x80) == 0) return Kind::Sample;
  return (kindByte & 0x40) == 0 ? Kind::Configuration : Kind::Command;
}

size_t DataPayload::SubMessageLength(std::span<const uint8_t> payload, size_t pos, size_t end) {
  const size_t remaining = end - pos;
  const size_t b = payload[pos];
  if (b == 0) return remaining;
  if (remaining > 255 && KindOf(payload[pos + 1]) == Kind::Sample) {
    const size_t longLength = (remaining & ~size_t{0xFF}) + b;
    if (longLength <= remaining) return longLength;
  }
  return b;
}

size_t DataPayload::Walk(std::span<const uint8_t> payload, size_t start, size_t end, uint32_t node,
                         const SampleDecoder& onSample, std::vector<VelmoraConfig>& configs,
                         std::vector<VelmoraCommands>& commands, std::source_location where,
                         const uint32_t* sampleIndex) {
  if (start > end || end > payload.size()) return end;
  size_t pos = start;
  while (pos + 1 < end) {
    if (sampleIndex != nullptr) {
      VM_LOG_AT(where, 2, "sampleIndex=" << *sampleIndex << ", pos=" << pos << ", endPos=" << end);
    } else {
      VM_LOG_AT(where, 2, "pos=" << pos << ", endPos=" << end);
    }
    const size_t remaining = end - pos;
    const size_t len = SubMessageLength(payload, pos, end);
    if (len > remaining) {
      VM_LOG_AT(where, 0,
                "Received protocol packet too short, pos="
                    << pos << ", size=" << len << ", remaining=" << remaining
                    << ", buffer=" << utils::toHexString(payload, 0));
      break;
    }
    try {
      switch (KindOf(payload[pos + 1])) {
        case Kind::Sample:
          if (node != 0 && onSample) onSample(pos, len);
          break;
        case Kind::Configuration: {
          VelmoraConfig config(payload.data() + pos, static_cast<uint32_t>(len),
                               kPayloadConfigFirstLen);
          if (config.HasConfigs()) configs.push_back(std::move(config));
          break;
        }
        case Kind::Command:
          commands.emplace_back(payload.data() + pos, static_cast<uint32_t>(len));
          break;
      }
    } catch (const std::exception& e) {
      // One damaged sub-message does not cost the others of the message.
      VM_LOG_AT(where, 0,
                "Exception parsing data (pos=" << pos << ","
                                               << "qdpLen=" << len << "): " << e);
    }
    pos += len;
  }
  return pos;
}

}  // namespace velmora
