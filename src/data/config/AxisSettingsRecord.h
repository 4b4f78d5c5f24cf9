#pragma once
// What the axis records that carry only a payload share (SingleAxisCapability,
// OtherAxisConfig, OtherAxisCapability): an axis header, for some an instance
// mask byte, then the settings or capabilities kind that the sensor ID names.
// Each kind states its table and builds its own payload from bytes and text.

#include <cstdint>
#include <memory>
#include <string>

#include "data/TextFwd.h"
#include "data/config/AxisConfig.h"
#include "data/config/SensorSpecificSettings.h"

namespace velmora {

template <class Kind>
struct AxisSettingsLayout {
  const char* name;                                // class name in the caption
  uint8_t Kind::*instanceMask;                     // the byte after the header; null when absent
  const wchar_t* (*textNameOf)(uint8_t sensorID);  // the class name that opens the text
};

template <class Kind>
class AxisSettingsRecord : public AxisConfig {
public:
  // The kind named by the sensor ID; empty for the others.
  std::shared_ptr<SpecificSensorSettings> specificSensorSettings;

  static const boost::program_options::options_description& GetOptionDescription();

  // The header, the instance mask where the kind has one, the payload's bytes.
  void Encode(ByteWriter& out) const override;
  using AxisConfig::GetBytes;
  std::wstring ToString() const override;

protected:
  AxisSettingsRecord(ConfigType type, AxisConfigDescriptorType kind, uint8_t sensorID,
                     uint8_t headerRevision, uint8_t sensorRevision)
      : AxisConfig(type, kind, sensorID, headerRevision, sensorRevision) {}
  AxisSettingsRecord(ConfigType type, const ByteReader& descriptor)
      : AxisConfig(type, descriptor) {}
  AxisSettingsRecord(ConfigType type, const std::wstring& text) : AxisConfig(type, text) {}
  AxisSettingsRecord(const AxisSettingsRecord&) = default;
  AxisSettingsRecord& operator=(const AxisSettingsRecord&) = default;

private:
  const Kind& Self() const { return static_cast<const Kind&>(*this); }
};

}  // namespace velmora
