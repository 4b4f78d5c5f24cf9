#pragma once
// The real-time-clock time-stamp stream (ConfigType 11, 8 bytes).
//
//   byte 0: sampling flags, bit 4 externalTrigger, bits 7-6 rtcVersion
//   bytes 2-5: mod, all 32 bits   byte 6: samplingChannel (version 1)   byte 7: 0

#include "data/config/ConfigChannel.h"
#include "data/config/SamplingConfig.h"

namespace velmora {

class RTCConfig : public SamplingConfig {
public:
  bool externalTrigger = false;
  uint32_t rtcVersion = 0;
  uint8_t samplingChannel = 0xFF;

  RTCConfig() = default;
  // Both byte constructors refuse a block version above 1.
  explicit RTCConfig(const uint8_t* data);
  explicit RTCConfig(ByteReader& reader);
  explicit RTCConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 8; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::RTCConfig; }
  std::wstring ToString() const override;
  std::wstring ToSimpleString(uint16_t rate) const;
  ChannelPair GetChannel() const;

private:
  static const text::RecordText<RTCConfig>& Options();
};

}  // namespace velmora
