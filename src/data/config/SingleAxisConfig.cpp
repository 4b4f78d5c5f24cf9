/*
 * Maps a sensor ID to a sensor kind and lets that kind choose the record's name, its settings
 * object and its summary line. The single axis is described once in a static layout that the base
 * works from. From bytes, the axis fields are read first, because the offset after them is where
 * the settings' bytes start; from text, the options are parsed first and the settings string goes
 * to the kind. Range factor, resolution and maximum rate come from a lookup by sensor ID, not from
 * the record.
 */
#include "data/config/SingleAxisConfig.h"

#include "data/RecordText.h"
#include "data/config/SingleSensorInfo.h"
#include "data/config/ZuvoDAQSettings.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
enum class SingleKind { Barometer, Temperature, DataAcquisition, Unknown };

// Both reading constructors, the name and the summary switch on this result, so an ID added here
// takes effect in all of them. An ID such as 6 gives Unknown: the generic name, no settings, and a
// summary that is just a line break.
SingleKind singleKindOf(uint8_t id) {
  switch (id) {
    case 0:
    case 3: return SingleKind::Barometer;
    case 1:
    case 4:
    case 5: return SingleKind::Temperature;
    case 2: return SingleKind::DataAcquisition;
    default: return SingleKind::Unknown;
  }
}

const wchar_t* singleName(uint8_t id) {
  switch (singleKindOf(id)) {
    case SingleKind::Barometer: return L"BarometerConfig";
    case SingleKind::Temperature: return L"TemperatureConfig";
    case SingleKind::DataAcquisition: return L"ZuvoDAQChannel";
    default: return L"SingleAxisConfig";
  }
}
}  // namespace

// Built on the first call and shared by all records. The axis table is static too, so it outlives
// the call even if the layout only refers to it.
const AxisLayout<SingleAxisConfig>& SingleAxisConfig::Layout() {
  using S = SingleAxisConfig;
  // One axis, always on: no enable flag.
  static constexpr AxisFields<S> axes[] = {
      {nullptr, &S::offset1, &S::scale1, nullptr, "offset1", "scale1", nullptr, "offset", "scale"}};
  static const AxisLayout<S> layout{ConfigType::SingleAxisConfig,
                                    "SingleAxisConfig",
                                    L"",
                                    axes,
                                    AxisSettingsText::Nested,
                                    true,
                                    singleName};
  return layout;
}

SingleAxisConfig::SingleAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisRecord(ConfigType::SingleAxisConfig, id, headerRev, sensorRev) {}

SingleAxisConfig::SingleAxisConfig(const uint8_t* data, uint32_t n)
    : SingleAxisConfig(ByteReader(data, n, "SingleAxisConfig")) {}

SingleAxisConfig::SingleAxisConfig(const ByteReader& descriptor)
    : AxisRecord(ConfigType::SingleAxisConfig, descriptor) {
  const ByteReader record = Body(descriptor);
  const uint32_t at = ReadAxes(record);
  switch (singleKindOf(sensorID)) {
    case SingleKind::Barometer:
      // A mode announced in the header bits without its extra bytes leaves this pointer empty, and
      // the axis values already read are kept.
      specificSensorSettings = ReadSettingsOrNone("SingleAxisConfig", [&] {
        return std::make_shared<BarometerSpecificSettings>(record, at);
      });
      break;
    case SingleKind::Temperature:
      specificSensorSettings = ReadSettingsOrNone("SingleAxisConfig", [&] {
        return std::make_shared<TemperatureMPUSpecificSettings>(record, at);
      });
      break;
    // Built directly, without ReadSettingsOrNone, so an exception here ends the construction of
    // the whole record.
    case SingleKind::DataAcquisition:
      // A revision-0 record is padded to whole words: its last bytes may be padding.
      specificSensorSettings = std::make_shared<ZuvoDAQSettings>(record, at, headerRevision == 0);
      break;
    default: break;
  }
}

SingleAxisConfig::SingleAxisConfig(const std::wstring& text)
    : AxisRecord(ConfigType::SingleAxisConfig, text) {
  const auto parsed = Options().Parse(text, *this);
  // Fetched outside the try: a failed lookup ends construction, while a settings string that the
  // chosen kind refuses is caught below and leaves the rest of the record usable.
  const std::wstring settings = parsed.Get<std::wstring>("specificSensorSettings");
  try {
    switch (singleKindOf(sensorID)) {
      case SingleKind::Barometer:
        specificSensorSettings = std::make_shared<BarometerSpecificSettings>(settings);
        break;
      case SingleKind::Temperature:
        specificSensorSettings = std::make_shared<TemperatureMPUSpecificSettings>(settings);
        break;
      case SingleKind::DataAcquisition:
        specificSensorSettings = std::make_shared<ZuvoDAQSettings>(settings);
        break;
      default: break;
    }
  } catch (const std::exception& e) {
    VM_LOG(0, "SingleAxisConfig " << e);
    specificSensorSettings.reset();
  }
}

std::wstring SingleAxisConfig::ToSimpleString(uint16_t rate) const {
  switch (singleKindOf(sensorID)) {
    case SingleKind::Barometer:
      return L"  Barometer: " + SamplerConfig::ToSimpleString(rate) + L", Range: 260 - 1260 hPa\n";
    case SingleKind::Temperature:
      return L"  Temperature: " + SamplerConfig::ToSimpleString(rate) +
             L", Range: -40 - 85 \u00B0C\n";
    case SingleKind::DataAcquisition: {
      // Without settings (built from fields, or refused text) the sampler part still shows.
      const auto* daq = dynamic_cast<const ZuvoDAQSettings*>(specificSensorSettings.get());
      return L"  ZuvoDAQ Channel: " + SamplerConfig::ToSimpleString(rate) +
             (daq != nullptr ? daq->ToSimpleString() : L"") + L"\n";
    }
    default: return L"\n";
  }
}

ChannelPair SingleAxisConfig::GetChannel() const { return AxisChannel(1, true); }

// These three look the sensor up afresh on each call, so they follow the current sensorID and
// nothing cached can go stale.
double SingleAxisConfig::GetRangeFactor() const { return SingleSensorInfo(sensorID).factor; }
uint32_t SingleAxisConfig::GetResolution() const { return SingleSensorInfo(sensorID).resolution; }
uint32_t SingleAxisConfig::GetMaxRate() const { return SingleSensorInfo(sensorID).maxRate; }

}  // namespace velmora
