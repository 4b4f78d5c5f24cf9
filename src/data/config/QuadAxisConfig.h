#pragma once
// One four-axis sensor (ConfigType 14). Every sensor ID is treated alike: one
// byte per offset and scale, values reported unscaled, no settings payload.
//
//   header (H = 2 or 3 bytes), sampler part (5 or 7 bytes) with
//     H+2 bit 4 offsets present, bit 5 scales present, bit 6 enable1, bit 7 enable2
//     H+3 bit 0 enable3, bit 1 enable4, bit 2 wakeupFromLowPower
//   per enabled axis: offsets, then scales (Q12, low byte), then sensitivity (16 bits)
// specificSensorSettings is never filled by a constructor; written as an empty
// text when a caller sets it, never as bytes.

#include "data/config/AxisRecord.h"

namespace velmora {

class QuadAxisConfig : public AxisRecord<QuadAxisConfig> {
public:
  bool enable1 = true, enable2 = true, enable3 = true, enable4 = true;
  int32_t offset1 = 0, offset2 = 0, offset3 = 0, offset4 = 0;
  float scale1 = 1.0f, scale2 = 1.0f, scale3 = 1.0f, scale4 = 1.0f;

  QuadAxisConfig(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // Reads within the length the header states and within `length`.
  QuadAxisConfig(const uint8_t* data, uint32_t length);
  explicit QuadAxisConfig(const ByteReader& descriptor);
  explicit QuadAxisConfig(const std::wstring& text);

  ChannelPair GetChannel() const override;

private:
  friend class AxisRecord<QuadAxisConfig>;
  static const AxisLayout<QuadAxisConfig>& Layout();
};

extern template class AxisRecord<QuadAxisConfig>;

}  // namespace velmora
