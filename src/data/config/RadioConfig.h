#pragma once
// A node's radio settings (ConfigType 0): 6 bytes in version 0, 12 bytes in
// version 1 (radio chip, transmission rate and the radio switch added).
//
//   byte 0: bit 1 highGain, bit 2 listenAllSlots, bit 3 enableRadio, bits 7-6 version
//   byte 1: transmitPower (version 0) or transmitPowerDbm   byte 2: channel
//   byte 3: slotFrequency low byte  byte 4: nSlots  byte 5: slotFrequency high byte
//   version 1: byte 6 radioChip (7 bits), bytes 7-8 transmissionRate, 9-11 zero

#include "data/TextFwd.h"

#include "data/config/AbstractConfig.h"

namespace velmora {

class RadioConfig : public LegacyConfig {
public:
  bool highGain = false;
  bool listenAllSlots = false;
  bool enableRadio = true;
  uint32_t radioConfigVersion = 1;
  uint32_t radioChip = 3;  // 0 CC2430, 1 CC2530, 2 A7130, 3 A7131
  uint8_t transmitPower = 10;
  int8_t transmitPowerDbm = 10;
  uint8_t channel = 11;
  uint16_t slotFrequency = 2000;
  uint8_t nSlots = 40;
  uint16_t transmissionRate = 4000;

  RadioConfig() = default;
  // Both byte constructors refuse a block version above 1.
  explicit RadioConfig(const uint8_t* data);
  explicit RadioConfig(ByteReader& reader);
  explicit RadioConfig(const std::wstring& text);

  // 6 when the block's first byte is below 0x40, else 12.
  static uint32_t GetLength(const uint8_t* data);
  static uint32_t GetLength(uint8_t firstByte) { return firstByte < 0x40 ? 6 : 12; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::RadioConfig; }
  std::wstring ToString() const override;
  std::wstring ToSimpleString() const;
};

}  // namespace velmora
