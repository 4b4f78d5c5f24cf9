#pragma once
// The magnetometer block (ConfigType 3, 16 bytes): hardware type (0 HMC5843,
// 1 HMC5883L), gain and output rate on top of the motion-sensor block.
//
//   byte 0 bits 7-6: bits 1-0 of hardwareRate
//   byte 1 bit 0: bit 2 of hardwareRate, bits 3-1: hardwareGain, bits 5-4: hardwareType

#include "data/config/RizozezuConfig.h"

namespace velmora {

class CompassConfig : public RizozezuConfig {
public:
  int32_t hardwareRate = 6;
  int32_t hardwareGain = 1;
  int32_t hardwareType = 1;

  CompassConfig() = default;
  explicit CompassConfig(const uint8_t* data);
  explicit CompassConfig(ByteReader& reader);
  explicit CompassConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 16; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::CompassConfig; }
  std::wstring ToString() const override;
  // Gauss per raw count; throws for a gain above 7 or a type other than 0 and 1.
  double GetRangeFactor() const override;
  uint16_t GetMaxRate() const override;
  std::wstring ToSimpleString(uint16_t rate) const;

private:
  void ReadCompass(const ByteReader& block);
  static const text::RecordText<CompassConfig>& Options();
};

}  // namespace velmora
