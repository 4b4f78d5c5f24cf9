#pragma once
// The analogue block (ConfigType 15, 16 bytes): two of the node's eight
// analogue inputs, each possibly used as a digital pin, with an offset and a
// scale per channel.
//
//   byte 0 bits 4-7: adoptOffset, adoptScale, asGPIO1, asGPIO2
//   byte 1: channelMap       bytes 4-7: offset1, offset2
//   bytes 10-13: scale1, scale2 (signed 16-bit fixed point, 11 fraction bits)

#include "data/config/SamplingConfig.h"

namespace velmora {

// Analogue inputs by their bit in channelMap; 8 is no channel.
enum class ADCChannel : uint8_t {
  A2_VBAT = 0,
  A0 = 1,
  A1 = 2,
  A3 = 3,
  A4 = 4,
  A5 = 5,
  A6 = 6,
  A7 = 7,
  None = 8
};

class ADCConfig : public SamplingConfig {
public:
  bool adoptOffset = false;
  bool adoptScale = false;
  bool asGPIO1 = false;
  bool asGPIO2 = false;
  float scale1 = 1.0f;
  float scale2 = 1.0f;
  int16_t offset1 = 0;
  int16_t offset2 = 0;
  uint8_t channelMap = 0;

  ADCConfig() = default;
  explicit ADCConfig(const uint8_t* data);
  explicit ADCConfig(ByteReader& reader);
  explicit ADCConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 16; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::ADCConfig; }
  std::wstring ToString() const override;

  // Selects two inputs (None as the first clears the map, as the second selects one).
  void Set(ADCChannel first, ADCChannel second);
  // The two lowest selected inputs, None where fewer are selected.
  void Get(ADCChannel& first, ADCChannel& second) const;

private:
  void ReadADC(const ByteReader& block);
  static const text::RecordText<ADCConfig>& Options();
};

}  // namespace velmora
