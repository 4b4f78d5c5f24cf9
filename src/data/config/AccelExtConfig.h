#pragma once
// The extended accelerometer block (ConfigType 18, 22 bytes): a complete
// accelerometer block behind four bytes that place it in the node's data
// messages (instance, sampling channel, word size, revision, active axes).
//
//   byte 0: instance      byte 1: samplingChannel
//   byte 2: bits 7-5 revision, bits 4-0 wordSize - 1
//   byte 3: channelPositionMask
//   bytes 4-19: the accelerometer block, bytes 20-21: 0

#include "data/config/AccelConfig.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

class AccelConfigExt : public AccelConfig {
public:
  uint8_t instance = 0;
  uint8_t samplingChannel = 255;
  uint8_t wordSize = 16;
  uint8_t revision = 0;
  uint8_t channelPositionMask = 7;

  AccelConfigExt();
  explicit AccelConfigExt(const uint8_t* data);
  explicit AccelConfigExt(ByteReader& reader);
  explicit AccelConfigExt(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 22; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::AccelConfigExt; }
  std::wstring ToString() const override;
  ChannelPair GetChannel() const;

private:
  void ReadExt(const ByteReader& block);
  static const text::RecordText<AccelConfigExt>& Options();
};

}  // namespace velmora
