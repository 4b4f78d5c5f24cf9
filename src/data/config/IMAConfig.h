#pragma once
// The IMA stream block (ConfigType 10, 8 bytes): a channel of 16-bit values
// sent at an interval in seconds.
//
//   byte 0 bit 4 adoptInterval, bit 5 adoptValuesPerMessage, bits 7-6 imaVersion
//   bytes 2-3 mod   bytes 4-5 interval   byte 6 valuesPerMessage
//   byte 7 (version 1): bits 3-0 samplingChannel, bits 7-4 subscribedChannel

#include "data/config/ConfigChannel.h"
#include "data/config/SamplingConfig.h"

namespace velmora {

class IMAConfig : public SamplingConfig {
public:
  bool adoptInterval = false;
  bool adoptValuesPerMessage = false;
  uint32_t imaVersion = 0;
  uint16_t interval = 10;
  uint8_t valuesPerMessage = 6;
  uint8_t samplingChannel = 0xFF;
  uint8_t subscribedChannel = 0;

  IMAConfig() = default;
  // Both byte constructors refuse a block version above 1.
  explicit IMAConfig(const uint8_t* data);
  explicit IMAConfig(ByteReader& reader);
  explicit IMAConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 8; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::IMAConfig; }
  std::wstring ToString() const override;
  std::wstring ToSimpleString(uint16_t rate) const;
  ChannelPair GetChannel() const;

private:
  static const text::RecordText<IMAConfig>& Options();
};

}  // namespace velmora
