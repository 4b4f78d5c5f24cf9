#pragma once
// What a single-value sensor can do (ConfigType 12, descriptor kind 1): the
// header, the instance mask and, for the data-acquisition channel (sensor ID
// 2), its channel capabilities.

#include "data/config/AxisSettingsRecord.h"

namespace velmora {

struct SingleAxisCapability : AxisSettingsRecord<SingleAxisCapability> {
  uint8_t instanceMask = 0;
  // specificSensorSettings: ZuvoDAQCapabilities for sensor ID 2.

  SingleAxisCapability(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // Reads within the length the header states and within `length`; the
  // instance mask whenever a byte follows the header.
  SingleAxisCapability(const uint8_t* data, uint32_t length);
  explicit SingleAxisCapability(const ByteReader& descriptor);
  explicit SingleAxisCapability(const std::wstring& text);

  uint32_t GetInstanceMask() const override { return instanceMask; }
  std::wstring ToSimpleString(uint16_t rate) const override;

private:
  friend class AxisSettingsRecord<SingleAxisCapability>;
  static const AxisSettingsLayout<SingleAxisCapability>& Layout();
};

extern template class AxisSettingsRecord<SingleAxisCapability>;

}  // namespace velmora
