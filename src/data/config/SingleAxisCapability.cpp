#include "data/config/SingleAxisCapability.h"

#include "data/RecordText.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "dll/DebugLog.h"

namespace velmora {

const boost::program_options::options_description& SingleAxisCapability::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("SingleAxisCapability allowed options");
    o.AddAll(AxisConfig::GetOptionDescription());
    o.Add<uint32_t>("instanceMask", 1u, "instanceMask");
    o.Add("specificSensorSettings", L"", "specificSensorSettings");
    return o;
  }();
  return options.Description();
}

SingleAxisCapability::SingleAxisCapability(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisConfig(ConfigType::SingleAxisConfig, AxisConfigDescriptorType::Capability, id, headerRev,
                 sensorRev) {}

SingleAxisCapability::SingleAxisCapability(const uint8_t* data, uint32_t n)
    : SingleAxisCapability(ByteReader(data, n, "SingleAxisCapability")) {}

SingleAxisCapability::SingleAxisCapability(const ByteReader& descriptor)
    : AxisConfig(ConfigType::SingleAxisConfig, descriptor) {
  const ByteReader record = Body(descriptor);
  const uint32_t h = GetHeaderSize();
  // The mask is read whenever it is there: a capability without items is
  // exactly one byte longer than its header.
  if (record.Size() > h) {
    instanceMask = record.PeekU8(h);
  }
  if (sensorID == 2 && record.Size() > h + 1) {
    specificSensorSettings =
        std::make_shared<ZuvoDAQCapabilities>(record, h + 1, headerRevision == 0);
  }
}

SingleAxisCapability::SingleAxisCapability(const std::wstring& text)
    : AxisConfig(ConfigType::SingleAxisConfig, text) {
  const auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "SingleAxisCapability exception: ", -1);
  instanceMask = static_cast<uint8_t>(parsed.Get<uint32_t>("instanceMask"));
  if (sensorID != 2) return;
  try {
    specificSensorSettings =
        std::make_shared<ZuvoDAQCapabilities>(parsed.Get<std::wstring>("specificSensorSettings"));
  } catch (const std::exception& e) {
    VM_LOG(0, "SingleAxisCapability " << e);
    specificSensorSettings.reset();
  }
}

uint32_t SingleAxisCapability::Write(ByteWriter& out) const {
  const size_t start = out.Position();
  WriteHeader(out);
  out.U8(instanceMask);
  if (specificSensorSettings) {
    specificSensorSettings->EncodeInRecord(out, start);
  }
  return SetLength(out, start);
}

std::wstring SingleAxisCapability::ToString() const {
  text::TextBuilder b(sensorID == 2 ? L"ZuvoDAQChannel" : L"SingleAxisCapability");
  b.Append(AxisConfig::ToString());
  b.Add("instanceMask", static_cast<uint32_t>(instanceMask));
  if (specificSensorSettings) {
    b.AddNested("specificSensorSettings", specificSensorSettings->ToString());
  }
  return b.Str();
}

std::wstring SingleAxisCapability::ToSimpleString(uint16_t) const {
  const auto* caps = dynamic_cast<const ZuvoDAQCapabilities*>(specificSensorSettings.get());
  if (sensorID != 2 || caps == nullptr) return L"";
  const std::wstring summary = caps->ToSimpleString();
  return summary.empty() ? L"" : L"  ZuvoDAQ Channel: " + summary + L"\n";
}

}  // namespace velmora
