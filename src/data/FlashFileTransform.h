#pragma once
// What the native-log record parser (FlashFile) needs of its data source: the
// parts of the source's sample transformer it reads and teaches (source name,
// sequence-number kind, gyroscope bias tables, the transformer's listener)
// and the data-payload decoders of the data protocol, which turn a node's
// data payload into samples, configurations and commands with the
// transformer's per-node state.
//
// The per-source transformer provides it for conversions, merges, fills and
// replays; tests provide their own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/MessageOrigin.h"

namespace velmora {

struct Sample;
class VelmoraConfig;
struct VelmoraCommands;
struct StreamListener;

class FlashFileTransform {
public:
  virtual ~FlashFileTransform() = default;

  // The source's name (the port name of what the parser reports).
  virtual std::wstring getName() const = 0;
  // Whether the node's sequence numbers are frame counters (type-5 records).
  virtual void setFrameCounter(uint32_t node, bool frameCounter) = 0;
  // The node's gyroscope bias table text (lines ending in a line feed).
  virtual std::wstring getGyroBiasTable(uint32_t node) const = 0;
  virtual void setGyroBiasTable(uint32_t node, const std::wstring& table) = 0;
  // The transformer's own listener: it learns configurations and service
  // responses read from a log as it would from a live node. May be empty.
  virtual std::shared_ptr<const StreamListener> getListener() const = 0;

  // Decodes the data payload record[start, end) from `origin` (a node data
  // record's node and serial number, or what a stored message's headers
  // tell) and appends what it finds. Returns the position after what it
  // decoded, at most `end`.
  virtual size_t parseData(std::span<const uint8_t> record, size_t start, size_t end,
                           const MessageOrigin& origin, std::vector<Sample>& samples,
                           std::vector<VelmoraConfig>& configs,
                           std::vector<VelmoraCommands>& commands) = 0;
};

}  // namespace velmora
