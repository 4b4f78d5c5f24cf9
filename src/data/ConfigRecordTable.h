#pragma once
// What a configuration set builds for each configuration type: the record
// class (from wire bytes and from text), how long its block is on the wire and
// its option set. One row per type that has a record class; the set itself
// never names a record class when it parses, writes or copies records.

#include <cstdint>
#include <memory>
#include <string>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/ConfigType.h"

namespace velmora {

class AbstractConfig;

struct ConfigRecordKind {
  // How the block's length is found at the start of the block.
  enum class Length {
    Fixed,    // always `fixedLength`
    Radio,    // 6 when the first byte is below 0x40, else 12
    Generic,  // the block states it: (byte 0 bits 3-0) * 256 + byte 1
  };

  ConfigType type;
  Length length;
  uint32_t fixedLength;
  // Names the block in the "Empty or oversized" log line of generic blocks.
  const char* label;
  // Builds the record from a reader over exactly its block. Throws
  // std::runtime_error for a block the class refuses.
  std::shared_ptr<AbstractConfig> (*fromBytes)(ConfigType type, const ByteReader& block);
  std::shared_ptr<AbstractConfig> (*fromText)(ConfigType type, const std::wstring& text);
  const boost::program_options::options_description& (*options)(ConfigType type);
};

// The row of `type`; nullptr for a type without a record class (19, 23 and up).
const ConfigRecordKind* FindConfigRecordKind(ConfigType type);

// The block length at the reader's position by the row's rule; 0 when too few
// bytes remain to tell (a generic block needs 2, the others 1).
uint32_t ConfigRecordLength(const ConfigRecordKind& kind, const ByteReader& at);

// The axis types, whose records are generic blocks of axis descriptors.
bool IsAxisConfigType(ConfigType type);

}  // namespace velmora
