/*
 * Turns a single-value sensor's capability record, given as header fields, descriptor bytes or
 * text, into an instance mask plus, for sensor ID 2 alone, channel capabilities. The base takes
 * the header first, because sensorID and the header size decide what is read next. An exception
 * while reading bytes leaves the constructor, whereas text capabilities that fail to build are
 * logged and dropped. The summary is empty unless those capabilities are present.
 */
#include "data/config/SingleAxisCapability.h"

#include "data/RecordText.h"
#include "data/config/ZuvoDAQCapabilities.h"
#include "dll/DebugLog.h"

namespace velmora {

const AxisSettingsLayout<SingleAxisCapability>& SingleAxisCapability::Layout() {
  static const AxisSettingsLayout<SingleAxisCapability> layout{
      "SingleAxisCapability", &SingleAxisCapability::instanceMask,
      [](uint8_t id) { return id == 2 ? L"ZuvoDAQChannel" : L"SingleAxisCapability"; }};
  return layout;
}

SingleAxisCapability::SingleAxisCapability(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisSettingsRecord(ConfigType::SingleAxisConfig, AxisConfigDescriptorType::Capability, id,
                         headerRev, sensorRev) {}

SingleAxisCapability::SingleAxisCapability(const uint8_t* data, uint32_t n)
    : SingleAxisCapability(ByteReader(data, n, "SingleAxisCapability")) {}

SingleAxisCapability::SingleAxisCapability(const ByteReader& descriptor)
    : AxisSettingsRecord(ConfigType::SingleAxisConfig, descriptor) {
  const ByteReader record = Body(descriptor);
  const uint32_t h = GetHeaderSize();
  // The mask is read whenever it is there: a capability without items is
  // exactly one byte longer than its header.
  if (record.Size() > h) {
    instanceMask = record.PeekU8(h);
  }
  // With h = 3, a 4-byte record holds just the mask at offset 3; from 5 bytes up the capabilities
  // start at offset 4.
  if (sensorID == 2 && record.Size() > h + 1) {
    specificSensorSettings =
        std::make_shared<ZuvoDAQCapabilities>(record, h + 1, headerRevision == 0);
  }
}

SingleAxisCapability::SingleAxisCapability(const std::wstring& text)
    : AxisSettingsRecord(ConfigType::SingleAxisConfig, text) {
  const auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "SingleAxisCapability exception: ", -1);
  instanceMask = static_cast<uint8_t>(parsed.Get<uint32_t>("instanceMask"));
  if (sensorID != 2) return;
  // The option lookup sits inside the try as well, so a standard exception here costs the
  // capabilities alone; header and mask stay.
  try {
    specificSensorSettings =
        std::make_shared<ZuvoDAQCapabilities>(parsed.Get<std::wstring>("specificSensorSettings"));
  } catch (const std::exception& e) {
    VM_LOG(0, "SingleAxisCapability " << e);
    specificSensorSettings.reset();
  }
}

std::wstring SingleAxisCapability::ToSimpleString(uint16_t) const {
  // The cast gives null both for absent settings and for another kind, so one test covers the two.
  const auto* caps = dynamic_cast<const ZuvoDAQCapabilities*>(specificSensorSettings.get());
  if (sensorID != 2 || caps == nullptr) return L"";
  const std::wstring summary = caps->ToSimpleString();
  return summary.empty() ? L"" : L"  ZuvoDAQ Channel: " + summary + L"\n";
}

}  // namespace velmora
