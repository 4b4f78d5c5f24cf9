/*
 * Builds the capability object of a node function that is not an axis sensor and gives its
 * summary. The base class reads the axis header first, because the sensor ID found there picks
 * which kind is built, from bytes or from text. The same ID later picks the cast in the summary,
 * so ID and object have to change together.
 */
#include "data/config/OtherAxisCapability.h"

#include "data/RecordText.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/PowerManagementSettings.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
template <class... Args>
std::shared_ptr<SpecificSensorSettings> makeCapabilities(uint8_t id, const Args&... args) {
  // Both the byte and the text constructor come through here, so every kind listed must accept a
  // reader with a header size as well as a single text.
  switch (id) {
    case 0: return std::make_shared<PowerManagementCapabilities>(args...);
    case 1: return std::make_shared<IOCapability>(args...);
    default: return nullptr;
  }
}

const wchar_t* otherCapabilityName(uint8_t id) {
  switch (id) {
    case 0: return L"PowerManagementCapability";
    case 1: return L"IOCapability";
    default: return L"OtherAxisCapability";
  }
}
}  // namespace

const AxisSettingsLayout<OtherAxisCapability>& OtherAxisCapability::Layout() {
  static const AxisSettingsLayout<OtherAxisCapability> layout{"OtherAxisCapability", nullptr,
                                                              otherCapabilityName};
  return layout;
}

OtherAxisCapability::OtherAxisCapability(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisSettingsRecord(ConfigType::OtherAxisConfig, AxisConfigDescriptorType::Capability, id,
                         headerRev, sensorRev) {}

OtherAxisCapability::OtherAxisCapability(const uint8_t* data, uint32_t n)
    : OtherAxisCapability(ByteReader(data, n, "OtherAxisCapability")) {}

OtherAxisCapability::OtherAxisCapability(const ByteReader& descriptor)
    : AxisSettingsRecord(ConfigType::OtherAxisConfig, descriptor) {
  specificSensorSettings = makeCapabilities(sensorID, Body(descriptor), GetHeaderSize());
}

OtherAxisCapability::OtherAxisCapability(const std::wstring& text)
    : AxisSettingsRecord(ConfigType::OtherAxisConfig, text) {
  const auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "OtherAxisCapability exception: ", -1);
  // An error from parsing the record above goes to the caller. A failure in the nested
  // capabilities is caught here and leaves a record with its header but no capabilities.
  try {
    specificSensorSettings =
        makeCapabilities(sensorID, parsed.Get<std::wstring>("specificSensorSettings"));
  } catch (const std::exception& e) {
    VM_LOG(0, "OtherAxisCapability " << e);
    specificSensorSettings.reset();
  }
}

std::wstring OtherAxisCapability::ToSimpleString(uint16_t) const {
  if (!specificSensorSettings) return L"";
  const SpecificSensorSettings& s = *specificSensorSettings;
  switch (sensorID) {
    case 0: return dynamic_cast<const PowerManagementCapabilities&>(s).ToSimpleString();
    case 1: return dynamic_cast<const IOCapability&>(s).ToSimpleString();
    default: return L"";
  }
}

}  // namespace velmora
