#pragma once
// What a node function that is not an axis sensor can do (ConfigType 22,
// descriptor kind 1): an axis header followed by the capabilities of the
// function its sensor ID names (0 power management, 1 digital I/O; none for
// the others).

#include "data/config/AxisSettingsRecord.h"

namespace velmora {

struct OtherAxisCapability : AxisSettingsRecord<OtherAxisCapability> {
  // specificSensorSettings: PowerManagementCapabilities or IOCapability by
  // sensor ID; empty for the others.

  OtherAxisCapability(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // Reads within the length the header states and within `length`.
  OtherAxisCapability(const uint8_t* data, uint32_t length);
  explicit OtherAxisCapability(const ByteReader& descriptor);
  // Capabilities that fail to build from their text are logged and left out.
  explicit OtherAxisCapability(const std::wstring& text);

  uint32_t GetInstanceMask() const override { return 0; }
  // The capabilities' summary; std::bad_cast when they are not the sensor ID's kind.
  std::wstring ToSimpleString(uint16_t rate) const override;

private:
  friend class AxisSettingsRecord<OtherAxisCapability>;
  static const AxisSettingsLayout<OtherAxisCapability>& Layout();
};

extern template class AxisSettingsRecord<OtherAxisCapability>;

}  // namespace velmora
