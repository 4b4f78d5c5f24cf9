#pragma once
// What a single-value sensor can do (ConfigType 12, descriptor kind 1): the
// header, the instance mask and, for the data-acquisition channel (sensor ID
// 2), its channel capabilities.

#include <memory>

#include "data/config/AxisConfig.h"
#include "data/config/SensorSpecificSettings.h"

namespace velmora {

struct SingleAxisCapability : AxisConfig {
  uint8_t instanceMask = 0;
  // ZuvoDAQCapabilities for sensor ID 2; empty for the others.
  std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

  SingleAxisCapability(uint8_t sensorID, uint8_t headerRevision, uint8_t sensorRevision);
  // Reads within the length the header states and within `length`; the
  // instance mask whenever a byte follows the header.
  SingleAxisCapability(const uint8_t* data, uint32_t length);
  explicit SingleAxisCapability(const ByteReader& descriptor);
  explicit SingleAxisCapability(const std::wstring& text);

  static const boost::program_options::options_description& GetOptionDescription();

  uint32_t GetInstanceMask() const override { return instanceMask; }
  uint32_t Write(ByteWriter& out) const override;
  using AxisConfig::GetBytes;
  std::wstring ToString() const override;
  std::wstring ToSimpleString(uint16_t rate) const override;
};

}  // namespace velmora
