/*
 * Turns the record of a three-axis motion sensor, from bytes or text, into axis fields plus a
 * settings object that suits the sensor. tripleKindOf sorts the sensor ID into a kind, and the
 * settings factory, the display name and the summary line switch on that kind. Layout describes
 * the axis fields for the AxisRecord base. Range, factor, resolution and rate are not stored:
 * TripleSensorInfo works them out from sensorID and sensitivity on request.
 */
#include "data/config/TripleAxisConfig.h"

#include "data/RecordText.h"
#include "data/config/TripleSensorInfo.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
enum class TripleKind { Accel, Gyro, Compass, HighG, Unknown };

// A new sensor ID needs a case here and one in TripleSensorInfo for its ranges. ID 4 and IDs above
// 9 come out as Unknown.
TripleKind tripleKindOf(uint8_t id) {
  switch (id) {
    case 0:
    case 5:
    case 8: return TripleKind::Accel;
    case 1:
    case 6:
    case 9: return TripleKind::Gyro;
    case 2:
    case 7: return TripleKind::Compass;
    case 3: return TripleKind::HighG;
    default: return TripleKind::Unknown;
  }
}

// The settings kind of a sensor, built from the same arguments.
template <class... Args>
std::shared_ptr<SpecificSensorSettings> tripleSettings(uint8_t id, const Args&... args) {
  // The arguments go on unchanged, so each settings class needs a constructor for both uses below:
  // record with offset, and text. An unknown kind gives null, so specificSensorSettings may be
  // empty.
  switch (tripleKindOf(id)) {
    case TripleKind::Accel: return std::make_shared<AccelSpecificSettings>(args...);
    case TripleKind::Gyro: return std::make_shared<GyroSpecificSettings>(args...);
    case TripleKind::Compass: return std::make_shared<CompassSpecificSettings>(args...);
    case TripleKind::HighG: return std::make_shared<AccelHighGSpecificSettings>(args...);
    default: return nullptr;
  }
}

const wchar_t* tripleName(uint8_t id) {
  switch (tripleKindOf(id)) {
    case TripleKind::Accel: return L"AccelConfig";
    case TripleKind::Gyro: return L"GyroConfig";
    case TripleKind::Compass: return L"CompassConfig";
    case TripleKind::HighG: return L"AccelHighGConfig";
    default: return L"TripleAxisConfig";
  }
}
}  // namespace

const AxisLayout<TripleAxisConfig>& TripleAxisConfig::Layout() {
  using T = TripleAxisConfig;
  static constexpr AxisFields<T> axes[] = {
      {&T::enable1, &T::offset1, &T::scale1, "enable1", "offset1", "scale1", "enable X axis",
       "offset X", "scale X"},
      {&T::enable2, &T::offset2, &T::scale2, "enable2", "offset2", "scale2", "enable Y axis",
       "offset Y", "scale Y"},
      {&T::enable3, &T::offset3, &T::scale3, "enable3", "offset3", "scale3", "enable Z axis",
       "offset Z", "scale Z"}};
  static const AxisLayout<T> layout{ConfigType::TripleAxisConfig,
                                    "TripleAxisConfig",
                                    L"",
                                    axes,
                                    AxisSettingsText::Nested,
                                    true,
                                    tripleName};
  return layout;
}

TripleAxisConfig::TripleAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisRecord(ConfigType::TripleAxisConfig, id, headerRev, sensorRev) {}

TripleAxisConfig::TripleAxisConfig(const uint8_t* data, uint32_t n)
    : TripleAxisConfig(ByteReader(data, n, "TripleAxisConfig")) {}

TripleAxisConfig::TripleAxisConfig(const ByteReader& descriptor)
    : AxisRecord(ConfigType::TripleAxisConfig, descriptor) {
  // The order matters: ReadAxes returns the offset from which the settings kind goes on reading,
  // and sensorID, which selects that kind, belongs to the header handled by the base constructor.
  const ByteReader record = Body(descriptor);
  const uint32_t at = ReadAxes(record);
  specificSensorSettings =
      ReadSettingsOrNone("TripleAxisConfig", [&] { return tripleSettings(sensorID, record, at); });
}

TripleAxisConfig::TripleAxisConfig(const std::wstring& text)
    : AxisRecord(ConfigType::TripleAxisConfig, text) {
  // Fills the plain fields first. The settings come back as one text, because their class can be
  // chosen only once sensorID is known.
  const auto parsed = Options().Parse(text, *this);
  const std::wstring settings = parsed.Get<std::wstring>("specificSensorSettings");
  // A settings text that fails to build costs only the settings: the error is logged and the
  // pointer left null. Errors from Parse, outside this try, still reach the caller.
  try {
    specificSensorSettings = tripleSettings(sensorID, settings);
  } catch (const std::exception& e) {
    // The parser's message quotes the settings text: made fit for one log line.
    VM_LOG(0, "TripleAxisConfig " << e);
    specificSensorSettings.reset();
  }
}

uint16_t TripleAxisConfig::WireSensitivity() const {
  // Writes the snapped range and leaves the field alone: for sensor 0 a sensitivity of 5 goes out
  // as 8.
  return TripleSensorInfo(sensorID, sensitivity).range;
}

std::wstring TripleAxisConfig::ToSimpleString(uint16_t rate) const {
  const wchar_t* prefix = nullptr;
  const wchar_t* unit = nullptr;
  uint32_t shown = sensitivity;
  switch (tripleKindOf(sensorID)) {
    case TripleKind::Accel:
      prefix = L"  Accelerometer: ";
      unit = L" g";
      break;
    case TripleKind::Gyro:
      prefix = L"  Gyroscope: ";
      unit = L" \u00B0/s";
      break;
    case TripleKind::Compass:
      prefix = L"  Compass: ";
      unit = L" gauss";
      // 49 is the single range that TripleSensorInfo lists for sensor ID 2.
      if (shown == 0) shown = 49;
      break;
    case TripleKind::HighG:
      prefix = L"  Accelerometer (High G): ";
      unit = L" g";
      break;
    // Leaves before the concatenation below, which needs prefix and unit to be non-null.
    default: return L"\n";
  }
  return prefix + SamplerConfig::ToSimpleString(rate) + L", Range: \u00B1" +
         std::to_wstring(shown) + unit + L"\n";
}

ChannelPair TripleAxisConfig::GetChannel() const {
  uint8_t values = 3;
  if (sensorID == 1) {
    // The cast gives null both for absent settings and for another kind, and then the count stays
    // at 3.
    const auto* gyro = dynamic_cast<const GyroSpecificSettings*>(specificSensorSettings.get());
    if (gyro != nullptr && gyro->gSensorMode == 4) values = 6;
  }
  return AxisChannel(values, true);
}

// This getter and the two below do a fresh lookup per call, so a changed sensitivity counts at
// once.
double TripleAxisConfig::GetRangeFactor() const {
  return TripleSensorInfo(sensorID, sensitivity).factor;
}
uint32_t TripleAxisConfig::GetResolution() const {
  return TripleSensorInfo(sensorID, sensitivity).resolution;
}
uint32_t TripleAxisConfig::GetMaxRate() const {
  return TripleSensorInfo(sensorID, sensitivity).maxRate;
}

}  // namespace velmora
