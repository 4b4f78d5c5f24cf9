#pragma once
// A node function that is not an axis sensor (ConfigType 22): an axis header
// followed by the settings of the function its sensor ID names.
//
//   0 power management (kind byte in the header)   1 digital I/O (kind byte)
//   2 GPS receiver                                  3 scheduler
//   4-255 undefined: the header alone

#include "data/config/AxisSettingsRecord.h"

namespace velmora {

struct OtherAxisConfig : AxisSettingsRecord<OtherAxisConfig> {
  // specificSensorSettings: PowerManagementSettings, IOConfiguration, GPSConfiguration or
  // SchedulerSettings by sensor ID; empty for the others.

  OtherAxisConfig(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // Reads within the length the header states and within `length`; the
  // settings read from the end of the header.
  OtherAxisConfig(const uint8_t* data, uint32_t length);
  explicit OtherAxisConfig(const ByteReader& descriptor);
  // Settings that fail to build from their text are logged and left out.
  explicit OtherAxisConfig(const std::wstring& text);

  // The GPS settings' instance mask for sensor ID 2, else 0.
  uint32_t GetInstanceMask() const override;
  // The settings' summary; std::bad_cast when they are not the sensor ID's kind.
  std::wstring ToSimpleString(uint16_t rate) const override;

private:
  friend class AxisSettingsRecord<OtherAxisConfig>;
  static const AxisSettingsLayout<OtherAxisConfig>& Layout();
};

extern template class AxisSettingsRecord<OtherAxisConfig>;

}  // namespace velmora
