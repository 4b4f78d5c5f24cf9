#pragma once
// The header of a self-describing sensor descriptor (a chain of them travels
// inside a generic configuration block) and the root of every descriptor.
//
// Header revision 0 (2 bytes, or 3 with a kind byte):
//   byte 0: bits 7-6 revision 0, bits 5-4 sensor revision, bits 3-0 length in 4-byte words
//   byte 1: sensorID   [byte 2: descriptor kind]
// Header revision 1 (3 bytes, or 4 with a kind byte):
//   byte 0: bits 7-6 revision 1, bits 5-2 sensor revision, bits 1-0 length bits 9-8
//   byte 1: length bits 7-0 (bytes)   byte 2: sensorID   [byte 3: descriptor kind]
// Only the pairs of GetConfigsWithCapabilities carry the kind byte.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/ConfigType.h"

namespace velmora {

enum class AxisConfigDescriptorType : uint32_t { Configuration = 0, Capability = 1, Unknown = 2 };

class AxisConfig {
public:
  static constexpr size_t kOutputRoom = 2048;

  ConfigType configType;
  AxisConfigDescriptorType descriptorType = AxisConfigDescriptorType::Unknown;
  uint8_t headerRevision = 0;
  uint8_t sensorRevision = 0;
  uint8_t sensorID = 0;
  uint32_t length = 0;  // as read from a header; 0 for a descriptor not built from bytes

  virtual ~AxisConfig() = default;

  virtual uint32_t GetInstanceMask() const = 0;
  // Writes the descriptor into `out` (kOutputRoom bytes); returns its padded length.
  virtual uint32_t GetBytes(uint8_t* out) const;
  // The header options, without a class name.
  virtual std::wstring ToString() const = 0;
  // Empty for the header itself.
  virtual std::wstring ToSimpleString(uint16_t rate) const = 0;
  // The size-checked form: writes the descriptor, padded, at the writer's
  // position. Refuses a header the reader would refuse or a length the header
  // cannot state.
  virtual void Encode(ByteWriter& out) const = 0;

  uint8_t GetHeaderRevision() const { return headerRevision; }
  uint8_t GetSensorRevision() const { return sensorRevision; }
  uint8_t GetSensorID() const { return sensorID; }
  AxisConfigDescriptorType GetDescriptorType() const { return descriptorType; }
  uint32_t GetLength() const { return length; }
  // 2, plus 1 in header revision 1, plus 1 with a kind byte.
  uint32_t GetHeaderSize() const;

  static bool HasDescriptorType(ConfigType type, uint8_t sensorID);
  static const std::vector<std::pair<ConfigType, uint8_t>>& GetConfigsWithCapabilities();

protected:
  AxisConfig(ConfigType type, AxisConfigDescriptorType kind, uint8_t sensorID,
             uint8_t headerRevision, uint8_t sensorRevision);
  // Reads the header at the start of `descriptor`; refuses header revisions 2
  // and 3 and sensor revisions other than 0 (logged, then thrown).
  AxisConfig(ConfigType type, const ByteReader& descriptor);
  AxisConfig(ConfigType type, const std::wstring& text);
  AxisConfig(const AxisConfig&) = default;
  AxisConfig& operator=(const AxisConfig&) = default;

  // Writes the header with zero length bits; returns the header size.
  uint32_t WriteHeader(ByteWriter& out) const;
  // Stamps the length of the descriptor written from `start` to the writer's
  // position into its header, pads revision 0 to whole words, and returns the
  // length to report.
  uint32_t SetLength(ByteWriter& out, size_t start) const;
  // The classic form over a buffer of kOutputRoom bytes holding the descriptor.
  uint32_t SetLength(uint8_t* buffer, uint32_t length) const;
  // The part of `descriptor` that its header states (and the buffer holds).
  ByteReader Body(const ByteReader& descriptor) const;

  static const boost::program_options::options_description& GetOptionDescription();

private:
  static const text::RecordText<AxisConfig>& Options();
};

// A descriptor of a kind no class models: what the chain reader keeps when no
// descriptor class fits. It keeps the bytes it was read with behind its header
// and writes them back under its stated length, so a copy of the chain through
// its wire form (deep copies, merges) loses neither this descriptor nor the
// ones after it; a zero length would end the chain for the next reader.
class AxisConfigHeader : public AxisConfig {
public:
  // Reads the header; the bytes behind it up to its stated length (as far as
  // the reader holds them) are kept.
  AxisConfigHeader(ConfigType type, const ByteReader& descriptor);
  // The header alone, four bytes at `data`; nothing behind it is kept.
  AxisConfigHeader(ConfigType type, const uint8_t* data);
  // A header with nothing behind it, written with its own size as its length.
  AxisConfigHeader(ConfigType type, AxisConfigDescriptorType kind, uint8_t sensorID,
                   uint8_t headerRevision, uint8_t sensorRevision);
  // The header options of a text form; nothing behind the header.
  AxisConfigHeader(ConfigType type, const std::wstring& text) : AxisConfig(type, text) {}

  uint32_t GetInstanceMask() const override { return 0; }
  std::wstring ToString() const override { return AxisConfig::ToString(); }
  std::wstring ToSimpleString(uint16_t rate) const override {
    return AxisConfig::ToSimpleString(rate);
  }
  // The header, the kept bytes, the length stamped over both.
  void Encode(ByteWriter& out) const override;

  // The bytes behind the header that this descriptor was read with.
  const std::vector<uint8_t>& GetBody() const { return body_; }

private:
  std::vector<uint8_t> body_;
};

}  // namespace velmora
