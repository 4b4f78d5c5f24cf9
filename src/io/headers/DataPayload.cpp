/*
 * Turns configuration and command sub-messages into objects and writes the log lines of the
 * payload walk. The loop itself is the WalkWith template, which calls in here only after checking
 * that a sub-message fits in the payload, so nothing here checks bounds again. Results are
 * appended to the caller's two lists in payload order.
 */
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

void DataPayload::TraceStep(const std::source_location& where, size_t pos, size_t end,
                            const uint32_t* sampleIndex) {
  // The count is read through the pointer at each step, so a counter that the sample decoder
  // raises shows its current value.
  if (sampleIndex != nullptr) {
    VM_LOG_AT(where, 2, "sampleIndex=" << *sampleIndex << ", pos=" << pos << ", endPos=" << end);
  } else {
    VM_LOG_AT(where, 2, "pos=" << pos << ", endPos=" << end);
  }
}

void DataPayload::ReportTooShort(const std::source_location& where,
                                 std::span<const uint8_t> payload, size_t pos, size_t len,
                                 size_t remaining) {
  // A length byte of 20 with 12 bytes left logs size=20, remaining=12.
  VM_LOG_AT(where, 0,
            "Received protocol packet too short, pos=" << pos << ", size=" << len
                                                       << ", remaining=" << remaining << ", buffer="
                                                       << utils::toHexString(payload, 0));
}

void DataPayload::ReportException(const std::source_location& where, size_t pos, size_t len,
                                  const std::exception& e) {
  // qdpLen is the length of the one sub-message at pos, not of the whole payload.
  VM_LOG_AT(where, 0,
            "Exception parsing data (pos=" << pos << ","
                                           << "qdpLen=" << len << "): " << e);
}

void DataPayload::DecodeContainer(std::span<const uint8_t> payload, size_t pos, size_t len,
                                  std::vector<VelmoraConfig>& configs,
                                  std::vector<VelmoraCommands>& commands,
                                  const std::source_location& where) {
  try {
    // WalkWith keeps samples away from here, so whatever is not a configuration is a command: kind
    // byte 0x80 goes to the first branch, 0xC0 to the second.
    if (KindOf(payload[pos + 1]) == Kind::Configuration) {
      VelmoraConfig config(payload.data() + pos, static_cast<uint32_t>(len),
                           kPayloadConfigFirstLen);
      if (config.HasConfigs()) configs.push_back(std::move(config));
    } else {
      commands.emplace_back(payload.data() + pos, static_cast<uint32_t>(len));
    }
  } catch (const std::exception& e) {
    // One damaged sub-message does not cost the others of the message.
    ReportException(where, pos, len, e);
  }
}

size_t DataPayload::Walk(std::span<const uint8_t> payload, size_t start, size_t end, uint32_t node,
                         const SampleDecoder& onSample, std::vector<VelmoraConfig>& configs,
                         std::vector<VelmoraCommands>& commands, std::source_location where,
                         const uint32_t* sampleIndex) {
  // where is passed on explicitly; left to its default, the log lines would name this call instead
  // of the decoder that walks.
  return WalkWith(
      payload, start, end, node,
      [&onSample](size_t pos, size_t len) {
        // Calling an empty std::function throws, and WalkWith would log that for every sample;
        // with this test samples are passed over silently.
        if (onSample) onSample(pos, len);
      },
      configs, commands, where, sampleIndex);
}

}  // namespace velmora
