#pragma once
// Window and history lengths of the node's correlation computation
// (ConfigType 8, 6 bytes): bytes 0-3 windowSize, windowOverlap, history,
// minimumHistory; bytes 4-5 zero.

#include "data/TextFwd.h"

#include "data/config/AbstractConfig.h"

namespace velmora {

class CorrelationConfig : public LegacyConfig {
public:
  uint8_t windowSize = 1;
  uint8_t windowOverlap = 1;
  uint8_t history = 4;
  uint8_t minimumHistory = 1;

  CorrelationConfig() = default;
  explicit CorrelationConfig(const uint8_t* data);
  explicit CorrelationConfig(ByteReader& reader);
  explicit CorrelationConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 6; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::CorrelationConfig; }
  std::wstring ToString() const override;

private:
  void Read(const ByteReader& block);
  static const text::RecordText<CorrelationConfig>& Options();
};

}  // namespace velmora
