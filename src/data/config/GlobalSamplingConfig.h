#pragma once
// A node's global sampling settings (ConfigType 1, 10 bytes): global enables,
// the global sampling frequency every sensor rate derives from, timer and
// trigger sources, frame size and transmit media.
//
//   byte 0 bits 0-2: globalEnable, transmitEnable, zeroPackets   byte 1: 0
//   bytes 2-3: freq   4: timerSource   5: triggerSource   6: frameSize
//   7: transmitTypes  8-9: 0

#include "data/TextFwd.h"

#include "data/config/AbstractConfig.h"

namespace velmora {

enum class TransmitType : uint8_t { Radio = 1, Serial = 2, Bluetooth = 4 };

class GlobalSamplingConfig : public LegacyConfig {
public:
  bool globalEnable = true;
  bool transmitEnable = true;
  bool zeroPackets = true;
  uint16_t freq = 200;
  int32_t timerSource = 0;
  int32_t triggerSource = 0;  // 0 synchronous sampling, any other stand-alone
  uint8_t frameSize = 4;
  uint8_t transmitTypes = 1;

  GlobalSamplingConfig() = default;
  explicit GlobalSamplingConfig(const uint8_t* data);
  explicit GlobalSamplingConfig(ByteReader& reader);
  explicit GlobalSamplingConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 10; }
  static const boost::program_options::options_description& GetOptionDescription();
  static bool CheckTransmitType(uint8_t mask, TransmitType type);
  bool CheckTransmitType(TransmitType type) const;

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::GlobalSamplingConfig; }
  std::wstring ToString() const override;
  std::wstring ToSimpleString() const;

private:
  void Read(const ByteReader& block);
  static const text::RecordText<GlobalSamplingConfig>& Options();
};

}  // namespace velmora
