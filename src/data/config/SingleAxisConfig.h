#pragma once
// One single-value sensor (ConfigType 12): barometer (sensor IDs 0, 3),
// temperature (1, 4, 5) or a data-acquisition channel (2, whose header has a
// kind byte).
//
//   header (h = 2-4 bytes), sampler part (5 or 7 bytes) with
//     h+2 bit 4 offset present, bit 5 scale present, bit 6 wakeupFromLowPower
//   record bytes 5 and 6: the settings kind's mode bits (whatever h is)
//   offset1, scale1 (Q12): r/8 bytes each, r = the sensor's resolution
//   sensitivity (16 bits), the settings' bytes, padding of the header's length rule
// specificSensorSettings: BarometerSpecificSettings,
// TemperatureMPUSpecificSettings or ZuvoDAQSettings by sensor ID; empty for
// the others.

#include "data/config/AxisRecord.h"

namespace velmora {

struct SingleAxisConfig : AxisRecord<SingleAxisConfig> {
  int32_t offset1 = 0;
  float scale1 = 1.0f;

  SingleAxisConfig(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // Reads within the length the header states and within `length`.
  SingleAxisConfig(const uint8_t* data, uint32_t length);
  explicit SingleAxisConfig(const ByteReader& descriptor);
  // Always carries the sensor ID's settings kind (defaults when the text gives
  // none); settings that fail to build are logged and left out.
  explicit SingleAxisConfig(const std::wstring& text);

  std::wstring ToSimpleString(uint16_t rate) const override;

  ChannelPair GetChannel() const override;
  double GetRangeFactor() const override;
  uint32_t GetResolution() const override;
  uint32_t GetMaxRate() const override;

private:
  friend class AxisRecord<SingleAxisConfig>;
  static const AxisLayout<SingleAxisConfig>& Layout();
};

extern template class AxisRecord<SingleAxisConfig>;

}  // namespace velmora
