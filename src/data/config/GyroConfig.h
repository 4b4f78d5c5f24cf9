#pragma once
// The gyroscope block (ConfigType 13, 18 bytes): the motion-sensor block, the
// full-scale flag in bit 6 of byte 0, rateDivider - 1 in byte 16 and the
// filter index in byte 17.

#include "data/config/RizozezuConfig.h"

namespace velmora {

class GyroConfig : public RizozezuConfig {
public:
  uint8_t rateDivider = 1;
  uint32_t filter = 0;
  bool fullscale = true;

  GyroConfig() = default;
  explicit GyroConfig(const uint8_t* data);
  explicit GyroConfig(ByteReader& reader);
  explicit GyroConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 18; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::GyroConfig; }
  std::wstring ToString() const override;
  // Degrees per second per count, whatever the settings (1 / 14.375).
  double GetRangeFactor() const override { return 0.06956521739130435; }
  uint16_t GetMaxRate() const override { return 400; }
  std::wstring ToSimpleString(uint16_t rate) const;

private:
  void ReadGyro(const ByteReader& block);
  static const detail::FixedLayout<GyroConfig>& Layout();
};

}  // namespace velmora
