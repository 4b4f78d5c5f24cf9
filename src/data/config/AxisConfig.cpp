/*
 * Reads and writes the variable-size header that opens a sensor descriptor, and keeps descriptors
 * whose body is not interpreted. Reading settles the header revision first, because it decides
 * where the length, the sensor id and the kind byte lie. Writing runs the other way round:
 * WriteHeader leaves the length bits at zero, the body follows, and SetLength stamps the final
 * size and pads. GetHeaderSize, WriteHeader and the reading constructor share HasDescriptorType,
 * which keeps them agreed on whether a kind byte exists.
 */
#include "data/config/AxisConfig.h"

#include <algorithm>
#include <stdexcept>

#include "data/RecordText.h"
#include "dll/DebugLog.h"

namespace velmora {

const std::vector<std::pair<ConfigType, uint8_t>>& AxisConfig::GetConfigsWithCapabilities() {
  static const std::vector<std::pair<ConfigType, uint8_t>> pairs = {
      {ConfigType::SingleAxisConfig, 2},
      {ConfigType::OtherAxisConfig, 1},
      {ConfigType::OtherAxisConfig, 0}};
  return pairs;
}

// Type and id have to match as a pair: SingleAxisConfig has the kind byte with id 2 but not with
// id 1. Adding a pair to the list moves the start of the body for that sensor in both reading and
// writing.
bool AxisConfig::HasDescriptorType(ConfigType type, uint8_t id) {
  const auto& pairs = GetConfigsWithCapabilities();
  return std::find(pairs.begin(), pairs.end(), std::make_pair(type, id)) != pairs.end();
}

uint32_t AxisConfig::GetHeaderSize() const {
  return 2 + (headerRevision != 0 ? 1 : 0) + (HasDescriptorType(configType, sensorID) ? 1 : 0);
}

AxisConfig::AxisConfig(ConfigType type, AxisConfigDescriptorType kind, uint8_t id,
                       uint8_t headerRev, uint8_t sensorRev)
    : configType(type),
      descriptorType(kind),
      headerRevision(headerRev),
      sensorRevision(sensorRev),
      sensorID(id) {}

AxisConfig::AxisConfig(ConfigType type, const ByteReader& d) : configType(type) {
  const uint8_t b0 = d.PeekU8(0);
  headerRevision = static_cast<uint8_t>(b0 >> 6);
  // The two bits can hold 0 to 3, but only 0 and 1 have a layout here, so this check comes before
  // any field whose position depends on it.
  if (headerRevision > 1) {
    VM_LOG(0, "Unsupported generic descriptor header version: " << headerRevision << ", max=" << 1);
    throw std::runtime_error("Unsupported generic descriptor header version");
  }
  size_t kindAt;
  if (headerRevision == 0) {
    sensorRevision = (b0 >> 4) & 0x03;
    // Counted in words: a low nibble of 5 means 20 bytes, padding included.
    length = static_cast<uint32_t>(b0 & 0x0F) * 4;
    sensorID = d.PeekU8(1);
    kindAt = 2;
  } else {
    sensorRevision = (b0 >> 2) & 0x0F;
    // Ten bits of plain bytes: low bits 1 and a second byte of 0x2C give 256 + 44 = 300.
    length = static_cast<uint32_t>(b0 & 0x03) * 256 + d.PeekU8(1);
    sensorID = d.PeekU8(2);
    kindAt = 3;
  }
  // Needs sensorID, so it follows both branches. Without a kind byte the position kindAt already
  // belongs to the body, so it is not read and the descriptor counts as a Configuration.
  descriptorType = HasDescriptorType(configType, sensorID)
                       ? static_cast<AxisConfigDescriptorType>(d.PeekU8(kindAt))
                       : AxisConfigDescriptorType::Configuration;
  if (sensorRevision != 0) {
    VM_LOG(0, "Unsupported generic descriptor version: " << sensorRevision << ", max=" << 0);
    throw std::runtime_error("Unsupported generic descriptor version");
  }
}

const text::RecordText<AxisConfig>& AxisConfig::Options() {
  using A = AxisConfig;
  static const text::RecordText<A> f = [] {
    text::RecordText<A> f("AxisConfig allowed options");
    f.Named(L"", "AxisConfig exception: ", -1);
    f.AddChecked<uint32_t>("headerRevision", &A::headerRevision, 0u, 0u, 3u,
                           "Sensor Configuration header revision");
    f.AddChecked<uint32_t>("sensorRevision", &A::sensorRevision, 0u, 0u, 15u,
                           "Sensor Configuration revision");
    f.AddChecked<uint32_t>("sensorID", &A::sensorID, 0u, 0u, 255u, "Sensor identifier");
    // The default 2 is Unknown, the same value the member starts with.
    f.AddChecked<uint32_t>("descriptorType", &A::descriptorType, 2u, 0u, 255u,
                           "Configuration or Capability");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& AxisConfig::GetOptionDescription() {
  return Options().Description();
}

AxisConfig::AxisConfig(ConfigType type, const std::wstring& text) : configType(type) {
  Options().Parse(text, *this);
}

uint32_t AxisConfig::GetBytes(uint8_t* out) const {
  ByteWriter writer(out, kOutputRoom, "AxisConfig::GetBytes");
  Encode(writer);
  // The padded length: every descriptor ends on its padding.
  return static_cast<uint32_t>(writer.Position());
}

uint32_t AxisConfig::WriteHeader(ByteWriter& out) const {
  // A header the reader refuses must not reach a node.
  if (headerRevision > 1) {
    throw std::runtime_error("AxisConfig: header revision " + std::to_string(headerRevision) +
                             " cannot be written (max 1)");
  }
  // The field is two bits wide in revision 0 and four in revision 1. A larger value would run into
  // the header revision bits: 4 << 4 is 0x40, which reads as header revision 1.
  const unsigned maxSensorRevision = headerRevision == 0 ? 3 : 15;
  if (sensorRevision > maxSensorRevision) {
    throw std::runtime_error("AxisConfig: sensor revision " + std::to_string(sensorRevision) +
                             " does not fit header revision " + std::to_string(headerRevision) +
                             " (max " + std::to_string(maxSensorRevision) + ")");
  }
  // Revision 1 gets an extra zero byte for the low length bits. SetLength later replaces that byte
  // but only ORs into the first one, so the length bits there have to start at zero.
  if (headerRevision != 0) {
    out.U8(static_cast<uint8_t>(headerRevision << 6 | sensorRevision << 2));
    out.U8(0);
  } else {
    out.U8(static_cast<uint8_t>(sensorRevision << 4));
  }
  out.U8(sensorID);
  if (HasDescriptorType(configType, sensorID)) {
    out.U8(static_cast<uint8_t>(descriptorType));
  }
  return GetHeaderSize();
}

// Call this once the last body byte is written, with start at the header's first byte; descriptors
// written before start are not counted.
uint32_t AxisConfig::SetLength(ByteWriter& out, size_t start) const {
  const size_t n = out.Position() - start;
  if (headerRevision != 0) {
    if (n > 1023) {
      throw std::runtime_error("AxisConfig: descriptor of " + std::to_string(n) +
                               " bytes exceeds the 1023 bytes header revision 1 can state");
    }
    // For n = 300 the second byte becomes 0x2C and the first gains bit 0; the OR preserves the
    // revision bits already there. Revision 1 states exact bytes, so nothing is padded.
    out.PatchU8(start + 1, static_cast<uint8_t>(n));
    out.OrU8(start, static_cast<uint8_t>((n >> 8) & 0x03));
    return static_cast<uint32_t>(n);
  }
  // Keeps n - 1 below from wrapping around in unsigned arithmetic.
  if (n == 0) {
    return 0;
  }
  // Four bits state at most 15 words, which is 60 bytes.
  if (n > 60) {
    throw std::runtime_error("AxisConfig: descriptor of " + std::to_string(n) +
                             " bytes exceeds the 60 bytes header revision 0 can state");
  }
  // Rounds up to whole words: 10 bytes become 3 words, two zeros are added and 12 is returned.
  const size_t words = (n - 1) / 4 + 1;
  out.OrU8(start, static_cast<uint8_t>(words & 0x0F));
  out.Zeros(words * 4 - n);
  return static_cast<uint32_t>(words * 4);
}

// The writer takes over a buffer that already holds n bytes, so padding lands directly behind them
// and the length is stamped at offset 0.
uint32_t AxisConfig::SetLength(uint8_t* buffer, uint32_t n) const {
  ByteWriter writer(buffer, kOutputRoom, n, "AxisConfig::SetLength");
  return SetLength(writer, 0);
}

ByteReader AxisConfig::Body(const ByteReader& d) const {
  // A stated length beyond the data is cut to the data, and a shorter one keeps out the
  // descriptors that follow in the chain.
  return ByteReader(d.Data(), std::min<size_t>(d.Size(), length), "AxisConfig");
}

std::wstring AxisConfig::ToString() const { return Options().Text(*this); }

std::wstring AxisConfig::ToSimpleString(uint16_t) const { return L""; }

AxisConfigHeader::AxisConfigHeader(ConfigType type, const ByteReader& d) : AxisConfig(type, d) {
  const size_t header = GetHeaderSize();
  const size_t end = std::min<size_t>(d.Size(), length);
  // A stated length of zero, or one no larger than the header, leaves the body empty instead of
  // forming a reversed range.
  if (end > header) {
    body_.assign(d.Data() + header, d.Data() + end);
  }
}

AxisConfigHeader::AxisConfigHeader(ConfigType type, const uint8_t* data)
    : AxisConfig(type, ByteReader(data, 4, "AxisConfigHeader")) {}

AxisConfigHeader::AxisConfigHeader(ConfigType type, AxisConfigDescriptorType kind, uint8_t id,
                                   uint8_t headerRev, uint8_t sensorRev)
    : AxisConfig(type, kind, id, headerRev, sensorRev) {}

void AxisConfigHeader::Encode(ByteWriter& out) const {
  const size_t start = out.Position();
  WriteHeader(out);
  // Padding read as part of a revision 0 body is kept in body_, so writing it back reaches the
  // same word count and adds no further padding.
  out.Write(body_);
  SetLength(out, start);
}

}  // namespace velmora
