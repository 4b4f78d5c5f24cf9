#pragma once
// The heart-beat block (ConfigType 6, 2 bytes): the sampling flags only; the modulus is not on
// the wire and keeps its default.

#include "data/config/SamplingConfig.h"

namespace velmora {

class HeartBeatConfig : public SamplingConfig {
public:
  HeartBeatConfig() = default;
  explicit HeartBeatConfig(const uint8_t* data);
  explicit HeartBeatConfig(ByteReader& reader);
  explicit HeartBeatConfig(const std::wstring& text) : SamplingConfig(text) {}

  static constexpr uint32_t GetLength() { return 2; }
  static const boost::program_options::options_description& GetOptionDescription();

  ConfigType GetConfigType() const override { return ConfigType::HeartBeatConfig; }
  std::wstring ToString() const override { return L"HeartBeatConfig" + SamplingConfig::ToString(); }
};

}  // namespace velmora
