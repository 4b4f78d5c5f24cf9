#pragma once
// One three-axis motion sensor (ConfigType 4): accelerometer, gyroscope,
// compass or high-g accelerometer, told apart by the sensor ID of the header.
//
//   header (H = 2 or 3 bytes), sampler part (S = 5 or 7 bytes) with
//     H+2 bit 4 offsets present, bit 5 scales present, bit 6 enable1, bit 7 enable2
//     H+3 bit 0 enable3, bit 1 wakeupFromLowPower
//   record bytes 5 and 6: the settings kind's mode bits (whatever H is)
//   per enabled axis: offsets, then scales (Q12), W = 2 bytes (1 for unknown sensors)
//   sensitivity (16 bits, snapped to the sensor's range when written)
//   the settings kind's extra bytes, padding of the header's length rule

#include "data/config/AxisRecord.h"

namespace velmora {

class TripleAxisConfig : public AxisRecord<TripleAxisConfig> {
public:
  bool enable1 = true;
  bool enable2 = true;
  bool enable3 = true;
  int32_t offset1 = 0, offset2 = 0, offset3 = 0;
  float scale1 = 1.0f, scale2 = 1.0f, scale3 = 1.0f;

  TripleAxisConfig(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // `length`: the descriptor length its header states; reading stays within
  // it and within the buffer.
  TripleAxisConfig(const uint8_t* data, uint32_t length);
  explicit TripleAxisConfig(const ByteReader& descriptor);
  explicit TripleAxisConfig(const std::wstring& text);

  std::wstring ToSimpleString(uint16_t rate) const override;

  ChannelPair GetChannel() const override;
  double GetRangeFactor() const override;
  uint32_t GetResolution() const override;
  uint32_t GetMaxRate() const override;

protected:
  uint16_t WireSensitivity() const override;

private:
  friend class AxisRecord<TripleAxisConfig>;
  static const AxisLayout<TripleAxisConfig>& Layout();
};

extern template class AxisRecord<TripleAxisConfig>;

}  // namespace velmora
