/*
 * Attaches settings to the header of a node function such as power management or GPS. After the
 * base class has taken the sensor ID from bytes or text, that ID selects the settings class, and
 * later the cast used for the summary and the instance mask. An ID without a settings class is
 * accepted and leaves the pointer empty, which the methods below treat as nothing to report.
 */
#include "data/config/OtherAxisConfig.h"

#include "data/RecordText.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SchedulerSettings.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
// The settings kind of a function, built from the same arguments.
template <class... Args>
std::shared_ptr<SpecificSensorSettings> otherConfigSettings(uint8_t id, const Args&... args) {
  // A new kind needs a case here, in otherConfigName and in ToSimpleString, plus constructors for
  // both argument sets: a reader with a header size, and a text.
  switch (id) {
    case 0: return std::make_shared<PowerManagementSettings>(args...);
    case 1: return std::make_shared<IOConfiguration>(args...);
    case 2: return std::make_shared<GPSConfiguration>(args...);
    case 3: return std::make_shared<SchedulerSettings>(args...);
    default: return nullptr;
  }
}

const wchar_t* otherConfigName(uint8_t id) {
  switch (id) {
    case 0: return L"PowerManagementConfig";
    case 1: return L"IOConfig";
    case 2: return L"GPSConfig";
    case 3: return L"SchedulerConfig";
    default: return L"OtherAxisConfig";
  }
}
}  // namespace

const AxisSettingsLayout<OtherAxisConfig>& OtherAxisConfig::Layout() {
  static const AxisSettingsLayout<OtherAxisConfig> layout{"OtherAxisConfig", nullptr,
                                                          otherConfigName};
  return layout;
}

OtherAxisConfig::OtherAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisSettingsRecord(ConfigType::OtherAxisConfig, AxisConfigDescriptorType::Configuration, id,
                         headerRev, sensorRev) {}

OtherAxisConfig::OtherAxisConfig(const uint8_t* data, uint32_t n)
    : OtherAxisConfig(ByteReader(data, n, "OtherAxisConfig")) {}

OtherAxisConfig::OtherAxisConfig(const ByteReader& descriptor)
    : AxisSettingsRecord(ConfigType::OtherAxisConfig, descriptor) {
  specificSensorSettings = otherConfigSettings(sensorID, Body(descriptor), GetHeaderSize());
}

OtherAxisConfig::OtherAxisConfig(const std::wstring& text)
    : AxisSettingsRecord(ConfigType::OtherAxisConfig, text) {
  const auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "OtherAxisConfig exception: ", -1);
  // A failed build costs the settings alone; what the base constructor took from the text stays.
  try {
    specificSensorSettings =
        otherConfigSettings(sensorID, parsed.Get<std::wstring>("specificSensorSettings"));
  } catch (const std::exception& e) {
    VM_LOG(0, "OtherAxisConfig " << e);
    specificSensorSettings.reset();
  }
}

uint32_t OtherAxisConfig::GetInstanceMask() const {
  // GPS settings alone supply a mask. The null test must come before the dereference, and settings
  // of another kind under ID 2 make the reference cast throw std::bad_cast.
  if (sensorID != 2 || !specificSensorSettings) return 0;
  return dynamic_cast<const GPSConfiguration&>(*specificSensorSettings).instanceMask;
}

std::wstring OtherAxisConfig::ToSimpleString(uint16_t rate) const {
  if (!specificSensorSettings) return L"";
  const SpecificSensorSettings& s = *specificSensorSettings;
  switch (sensorID) {
    case 0: return dynamic_cast<const PowerManagementSettings&>(s).ToSimpleString();
    case 1: return dynamic_cast<const IOConfiguration&>(s).ToSimpleString();
    // The rate matters to the GPS summary alone; the other kinds are summarised without it.
    case 2: return dynamic_cast<const GPSConfiguration&>(s).ToSimpleString(rate);
    case 3: return dynamic_cast<const SchedulerSettings&>(s).ToSimpleString();
    default: return L"";
  }
}

}  // namespace velmora
