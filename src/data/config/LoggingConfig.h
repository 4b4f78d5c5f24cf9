#pragma once
// On-node flash logging (ConfigType 9, 6 bytes): byte 0 bit 0 autoStart,
// byte 2 type (low 8 bits), byte 3 frameSize, the rest zero.

#include "data/TextFwd.h"

#include "data/config/AbstractConfig.h"

namespace velmora {

class LoggingConfig : public LegacyConfig {
public:
  bool autoStart = false;
  uint32_t type = 0;  // 0 per frame, 1 per time stamp
  uint8_t frameSize = 4;

  LoggingConfig() = default;
  explicit LoggingConfig(const uint8_t* data);
  explicit LoggingConfig(ByteReader& reader);
  explicit LoggingConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 6; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::LoggingConfig; }
  std::wstring ToString() const override;

private:
  void Read(const ByteReader& block);
  static const text::RecordText<LoggingConfig>& Options();
};

}  // namespace velmora
