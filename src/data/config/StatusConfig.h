#pragma once
// Status readings that the node appends to its data stream (ConfigType 5,
// 6 bytes). The wire order of the flags differs from the field order.
//
//   byte 0: bit 0 battery, bit 1 power input, bit 2 temperature,
//           bit 3 power consumption, bits 7-5 statusVersion
//   byte 1: samplingChannel   bytes 2-3: interval   bytes 4-5: 0

#include "data/TextFwd.h"

#include "data/config/AbstractConfig.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

class StatusConfig : public LegacyConfig {
public:
  bool enableBattery = true;
  bool enableTemperature = true;
  bool enablePowerInput = true;
  bool enablePowerConsumption = true;
  uint8_t statusVersion = 0;
  uint8_t samplingChannel = 3;
  uint16_t interval = 10;  // seconds

  StatusConfig() = default;
  // Both byte constructors refuse a status version above 1.
  explicit StatusConfig(const uint8_t* data);
  explicit StatusConfig(ByteReader& reader);
  explicit StatusConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 6; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::StatusConfig; }
  std::wstring ToString() const override;
  // Version 0: three unsigned bytes; version 1 (variable length): no values,
  // its eight factors for the decoder; any other version: no values.
  ChannelPair GetChannel() const;

private:
  static const text::RecordText<StatusConfig>& Options();
};

}  // namespace velmora
