#pragma once
// The temperature block (ConfigType 7, 2 bytes): the sampling flags only; the modulus is not on
// the wire and keeps its default.

#include "data/config/SamplingConfig.h"

namespace velmora {

class TemperatureConfig : public SamplingConfig {
public:
  TemperatureConfig() = default;
  explicit TemperatureConfig(const uint8_t* data);
  explicit TemperatureConfig(ByteReader& reader);
  explicit TemperatureConfig(const std::wstring& text) : SamplingConfig(text) {}

  static constexpr uint32_t GetLength() { return 2; }
  static const boost::program_options::options_description& GetOptionDescription();

  ConfigType GetConfigType() const override { return ConfigType::TemperatureConfig; }
  std::wstring ToString() const override {
    return L"TemperatureConfig" + SamplingConfig::ToString();
  }
};

}  // namespace velmora
