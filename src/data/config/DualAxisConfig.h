#pragma once
// One two-axis sensor (ConfigType 20, axes X and Y).
//
//   header (H = 2 or 3 bytes), sampler part (5 or 7 bytes) with
//     H+2 bit 4 offsets present, bit 5 scales present, bit 6 enable1, bit 7 enable2
//     H+3 bit 0 wakeupFromLowPower
//   per enabled axis: offsets, then scales, one byte each; a scale byte holds
//   the low 8 bits of scale * 4096, so 1.0 travels as 0x00
//   sensitivity (16 bits), padding of the header's length rule
// specificSensorSettings is never filled by this record.

#include "data/config/AxisRecord.h"

namespace velmora {

class DualAxisConfig : public AxisRecord<DualAxisConfig> {
public:
  bool enable1 = true;
  bool enable2 = true;
  int32_t offset1 = 0, offset2 = 0;
  float scale1 = 1.0f, scale2 = 1.0f;

  DualAxisConfig(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // Reads within the length the header states and within `length`.
  DualAxisConfig(const uint8_t* data, uint32_t length);
  explicit DualAxisConfig(const ByteReader& descriptor);
  explicit DualAxisConfig(const std::wstring& text);

  ChannelPair GetChannel() const override;

private:
  friend class AxisRecord<DualAxisConfig>;
  static const AxisLayout<DualAxisConfig>& Layout();
};

extern template class AxisRecord<DualAxisConfig>;

}  // namespace velmora
