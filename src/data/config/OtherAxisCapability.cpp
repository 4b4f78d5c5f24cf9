#include "data/config/OtherAxisCapability.h"

#include "data/RecordText.h"
#include "data/config/IOConfigSettings.h"
#include "data/config/PowerManagementSettings.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
template <class... Args>
std::shared_ptr<SpecificSensorSettings> makeCapabilities(uint8_t id, const Args&... args) {
  switch (id) {
    case 0: return std::make_shared<PowerManagementCapabilities>(args...);
    case 1: return std::make_shared<IOCapability>(args...);
    default: return nullptr;
  }
}

const wchar_t* textName(uint8_t id) {
  switch (id) {
    case 0: return L"PowerManagementCapability";
    case 1: return L"IOCapability";
    default: return L"OtherAxisCapability";
  }
}
}  // namespace

const boost::program_options::options_description& OtherAxisCapability::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("OtherAxisCapability allowed options");
    o.AddAll(AxisConfig::GetOptionDescription());
    o.Add("specificSensorSettings", L"", "specificSensorSettings");
    return o;
  }();
  return options.Description();
}

OtherAxisCapability::OtherAxisCapability(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisConfig(ConfigType::OtherAxisConfig, AxisConfigDescriptorType::Capability, id, headerRev,
                 sensorRev) {}

OtherAxisCapability::OtherAxisCapability(const uint8_t* data, uint32_t n)
    : OtherAxisCapability(ByteReader(data, n, "OtherAxisCapability")) {}

OtherAxisCapability::OtherAxisCapability(const ByteReader& descriptor)
    : AxisConfig(ConfigType::OtherAxisConfig, descriptor) {
  specificSensorSettings = makeCapabilities(sensorID, Body(descriptor), GetHeaderSize());
}

OtherAxisCapability::OtherAxisCapability(const std::wstring& text)
    : AxisConfig(ConfigType::OtherAxisConfig, text) {
  const auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "OtherAxisCapability exception: ", -1);
  try {
    specificSensorSettings =
        makeCapabilities(sensorID, parsed.Get<std::wstring>("specificSensorSettings"));
  } catch (const std::exception& e) {
    VM_LOG(0, "OtherAxisCapability " << e);
    specificSensorSettings.reset();
  }
}

uint32_t OtherAxisCapability::Write(ByteWriter& out) const {
  const size_t start = out.Position();
  WriteHeader(out);
  if (specificSensorSettings) {
    specificSensorSettings->EncodeInRecord(out, start);
  }
  return SetLength(out, start);
}

std::wstring OtherAxisCapability::ToString() const {
  text::TextBuilder b(textName(sensorID));
  b.Append(AxisConfig::ToString());
  if (specificSensorSettings) {
    b.AddNested("specificSensorSettings", specificSensorSettings->ToString());
  }
  return b.Str();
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
