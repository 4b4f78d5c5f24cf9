#pragma once
// What a node function that is not an axis sensor can do (ConfigType 22,
// descriptor kind 1): an axis header followed by the capabilities of the
// function its sensor ID names (0 power management, 1 digital I/O; none for
// the others).

#include <memory>

#include "data/config/AxisConfig.h"
#include "data/config/SensorSpecificSettings.h"

namespace velmora {

struct OtherAxisCapability : AxisConfig {
  // PowerManagementCapabilities or IOCapability by sensor ID; empty for the others.
  std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

  OtherAxisCapability(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // Reads within the length the header states and within `length`.
  OtherAxisCapability(const uint8_t* data, uint32_t length);
  explicit OtherAxisCapability(const ByteReader& descriptor);
  // Capabilities that fail to build from their text are logged and left out.
  explicit OtherAxisCapability(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();

  uint32_t GetInstanceMask() const override { return 0; }
  uint32_t Write(ByteWriter& out) const override;
  using AxisConfig::GetBytes;
  std::wstring ToString() const override;
  // The capabilities' summary; std::bad_cast when they are not the sensor ID's kind.
  std::wstring ToSimpleString(uint16_t rate) const override;
};

}  // namespace velmora
