#pragma once
// The accelerometer block (ConfigType 2, 16 bytes): hardware type, range and
// hardware rate on top of the motion-sensor block.
//
//   byte 0 bits 7-6: hardwareRate0 (type 0) or bits 1-0 of hardwareRate1 (type 1)
//   byte 1 bits 7-5: hardwareType
//   byte 1 bits 4-3: hardwareScale1 (type 1)
//   byte 1 bits 2-1: bits 4-3 of hardwareRate1 (type 1)
//   byte 1 bit 0:    hardwareScale0 (type 0) or bit 2 of hardwareRate1 (type 1)

#include "data/config/RizozezuConfig.h"

namespace velmora {

class AccelConfig : public RizozezuConfig {
public:
  int32_t hardwareRate0 = 2;
  int32_t hardwareRate1 = 19;
  bool hardwareScale0 = true;
  int32_t hardwareScale1 = 0;
  int32_t hardwareType = 0;

  AccelConfig() = default;
  // Reads GetLength() bytes; the caller guarantees them.
  explicit AccelConfig(const uint8_t* data);
  // Reads the block at the reader's position; throws when it is short.
  explicit AccelConfig(ByteReader& reader);
  explicit AccelConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 16; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::AccelConfig; }
  std::wstring ToString() const override;
  // m/s^2 per raw count. A type-1 range setting outside 0-3 has no factor and throws.
  double GetRangeFactor() const override;
  uint16_t GetMaxRate() const override;
  std::wstring ToSimpleString(uint16_t rate) const;

protected:
  void ReadAccel(const ByteReader& block);
  // The text of the accelerometer part without the class name.
  std::wstring AccelText() const;
  static const text::RecordText<AccelConfig>& Options();
};

}  // namespace velmora
