#pragma once
// Root of the configuration records that travel in a node's configuration set.
//
// Every record has four faces: wire bytes, text form, fields and a readable
// summary. Writing goes through Encode(ByteWriter&), the size-checked form; the
// classic GetBytes(uint8_t*) writes into a caller buffer of kOutputRoom bytes,
// the room every caller of the system provides.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/ByteCodec.h"
#include "data/ConfigType.h"

namespace velmora {

class AbstractConfig {
public:
  // Room that callers of GetBytes(uint8_t*) provide.
  static constexpr size_t kOutputRoom = 2048;

  virtual ~AbstractConfig() = default;

  // Writes the record into `out` (kOutputRoom bytes) and returns the bytes
  // written; throws std::runtime_error when the record does not fit or holds a
  // value that cannot be written.
  virtual uint32_t GetBytes(uint8_t* out) const;
  virtual ConfigType GetConfigType() const = 0;
  virtual std::wstring ToString() const = 0;
  // The size-checked form: writes the record at the writer's position (its
  // length is how far the writer moved).
  virtual void Encode(ByteWriter& out) const = 0;

protected:
  AbstractConfig() = default;
  AbstractConfig(const AbstractConfig&) = default;
  AbstractConfig& operator=(const AbstractConfig&) = default;

  // A reader over exactly the next `length` bytes of `reader`, naming `owner`
  // in its errors; `reader` moves past them. Throws when fewer remain.
  static ByteReader TakeBlock(ByteReader& reader, size_t length, const char* owner);
};

// Root of the fixed-length ("legacy") records.
class LegacyConfig : public AbstractConfig {
protected:
  LegacyConfig() = default;
};

}  // namespace velmora
