#pragma once
// The node's event-detection settings (ConfigType 16, 17 bytes). The block
// reuses the places of the sampling part's adoptMod and mod: type starts at
// bit 3 of byte 0, and bytes 2-3 hold inputSelection and the high byte of
// actionThreshold, so mod never reaches the wire and reads back from them.
//
//   byte 0 bits 5-3 type, bit 6 adoptSettings, bit 7 enableAlgorithm
//   byte 1 bit 0 resetAlgorithm, bit 1 adoptGlobal
//   byte 2 inputSelection; bytes 3-12 the five 16-bit thresholds; 13-16 globalSettings

#include "data/config/SamplingConfig.h"

namespace velmora {

class DetectionConfig : public SamplingConfig {
public:
  bool adoptSettings = false;
  bool enableAlgorithm = false;
  bool resetAlgorithm = false;
  bool adoptGlobal = false;
  uint32_t type = 0;  // 0 all, 1 accelerometer, 2 gyroscope, 3 PIR, 4 pressure
  uint8_t inputSelection = 0;
  uint16_t actionThreshold = 0;
  uint16_t offsetThreshold = 0;
  uint16_t restThreshold = 0;
  uint16_t smashThreshold = 0;
  uint16_t minimumVolume = 0;
  uint32_t globalSettings = 0;

  DetectionConfig() = default;
  explicit DetectionConfig(const uint8_t* data);
  explicit DetectionConfig(ByteReader& reader);
  explicit DetectionConfig(const std::wstring& text);

  static constexpr uint32_t GetLength() { return 17; }
  static const boost::program_options::options_description& GetOptionDescription();

  void Encode(ByteWriter& out) const override;
  ConfigType GetConfigType() const override { return ConfigType::DetectionConfig; }
  std::wstring ToString() const override;

private:
  void ReadDetection(const ByteReader& block);
  static const text::RecordText<DetectionConfig>& Options();
};

}  // namespace velmora
