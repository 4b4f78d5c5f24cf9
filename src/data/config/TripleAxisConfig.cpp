#include "data/config/TripleAxisConfig.h"

#include "data/RecordText.h"
#include "data/config/AxisValues.h"
#include "data/config/TripleSensorInfo.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
enum class Kind { Accel, Gyro, Compass, HighG, Unknown };

Kind kindOf(uint8_t id) {
  switch (id) {
    case 0:
    case 5:
    case 8: return Kind::Accel;
    case 1:
    case 6:
    case 9: return Kind::Gyro;
    case 2:
    case 7: return Kind::Compass;
    case 3: return Kind::HighG;
    default: return Kind::Unknown;
  }
}

// The settings kind of a sensor, built from the same arguments.
template <class... Args>
std::shared_ptr<SpecificSensorSettings> makeSettings(uint8_t id, const Args&... args) {
  switch (kindOf(id)) {
    case Kind::Accel: return std::make_shared<AccelSpecificSettings>(args...);
    case Kind::Gyro: return std::make_shared<GyroSpecificSettings>(args...);
    case Kind::Compass: return std::make_shared<CompassSpecificSettings>(args...);
    case Kind::HighG: return std::make_shared<AccelHighGSpecificSettings>(args...);
    default: return nullptr;
  }
}

const wchar_t* textName(uint8_t id) {
  switch (kindOf(id)) {
    case Kind::Accel: return L"AccelConfig";
    case Kind::Gyro: return L"GyroConfig";
    case Kind::Compass: return L"CompassConfig";
    case Kind::HighG: return L"AccelHighGConfig";
    default: return L"TripleAxisConfig";
  }
}
}  // namespace

const text::RecordText<TripleAxisConfig>& TripleAxisConfig::Options() {
  using T = TripleAxisConfig;
  static const text::RecordText<T> f = [] {
    text::RecordText<T> f("TripleAxisConfig allowed options");
    f.Named(L"", "TripleAxisConfig exception: ", -1);
    f.Base(AxisConfig::GetOptionDescription());
    f.Base(SamplerConfig::GetOptionDescription());
    f.Add<bool>("adoptOffset", &T::adoptOffset, false, "adopt offset");
    f.Add<bool>("adoptScale", &T::adoptScale, false, "adopt scale");
    f.Add<bool>("enable1", &T::enable1, true, "enable X axis");
    f.Add<bool>("enable2", &T::enable2, true, "enable Y axis");
    f.Add<bool>("enable3", &T::enable3, true, "enable Z axis");
    f.Add<bool>("wakeupFromLowPower", &T::wakeupFromLowPower, false,
                "enable wakeup from low power");
    f.Add<int32_t>("offset1", &T::offset1, 0, "offset X");
    f.Add<int32_t>("offset2", &T::offset2, 0, "offset Y");
    f.Add<int32_t>("offset3", &T::offset3, 0, "offset Z");
    f.Add<float>("scale1", &T::scale1, 1.0f, "scale X");
    f.Add<float>("scale2", &T::scale2, 1.0f, "scale Y");
    f.Add<float>("scale3", &T::scale3, 1.0f, "scale Z");
    f.Add<uint32_t>("sensitivity", &T::sensitivity, 1u, "sensitivity");
    f.AddCustom(
        "specificSensorSettings",
        [](text::OptionSet& o) { o.Add("specificSensorSettings", L"", "specificSensorSettings"); },
        nullptr,
        [](text::TextBuilder& b, const T& r) {
          if (r.specificSensorSettings) {
            b.AddNested("specificSensorSettings", r.specificSensorSettings->ToString());
          }
        });
    f.BaseText([](const T& r) { return r.AxisConfig::ToString() + r.SamplerConfig::ToString(); });
    f.TextOrder({text::kBaseText, "enable1", "enable2", "enable3", "wakeupFromLowPower",
                 "adoptScale", "scale1", "scale2", "scale3", "adoptOffset", "offset1", "offset2",
                 "offset3", "sensitivity", "specificSensorSettings"});
    return f;
  }();
  return f;
}

const boost::program_options::options_description& TripleAxisConfig::GetOptionDescription() {
  return Options().Description();
}

TripleAxisConfig::TripleAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisConfig(ConfigType::TripleAxisConfig, AxisConfigDescriptorType::Configuration, id,
                 headerRev, sensorRev) {}

TripleAxisConfig::TripleAxisConfig(const uint8_t* data, uint32_t n)
    : TripleAxisConfig(ByteReader(data, n, "TripleAxisConfig")) {}

TripleAxisConfig::TripleAxisConfig(const ByteReader& descriptor)
    : AxisConfig(ConfigType::TripleAxisConfig, descriptor) {
  const ByteReader record = Body(descriptor);
  const size_t h = GetHeaderSize();
  ReadSampler(record, h);
  const uint8_t flags = record.PeekU8(h + 2);
  const uint8_t more = record.PeekU8(h + 3);
  enable1 = (flags & 0x40) != 0;
  enable2 = (flags & 0x80) != 0;
  enable3 = (more & 0x01) != 0;
  wakeupFromLowPower = (more & 0x02) != 0;
  ByteReader r = record;
  r.Seek(h + (adoptMod ? 7 : 5));
  const bool enabled[] = {enable1, enable2, enable3};
  int32_t offsets[] = {0, 0, 0};
  float scales[] = {1.0f, 1.0f, 1.0f};
  axis::ReadValues(r, (flags & 0x10) != 0, (flags & 0x20) != 0, enabled, offsets, scales,
                   GetResolution() / 8);
  offset1 = offsets[0];
  offset2 = offsets[1];
  offset3 = offsets[2];
  scale1 = scales[0];
  scale2 = scales[1];
  scale3 = scales[2];
  sensitivity = r.U16();
  const auto at = static_cast<uint32_t>(r.Position());
  specificSensorSettings =
      ReadSettingsOrNone("TripleAxisConfig", [&] { return makeSettings(sensorID, record, at); });
}

TripleAxisConfig::TripleAxisConfig(const std::wstring& text)
    : AxisConfig(ConfigType::TripleAxisConfig, text), SamplerConfig(text) {
  const auto parsed = Options().Parse(text, *this);
  const std::wstring settings = parsed.Get<std::wstring>("specificSensorSettings");
  try {
    specificSensorSettings = makeSettings(sensorID, settings);
  } catch (const std::exception& e) {
    // The parser's message quotes the settings text: made fit for one log line.
    VM_LOG(0, "TripleAxisConfig " << e);
    specificSensorSettings.reset();
  }
}

uint32_t TripleAxisConfig::Write(ByteWriter& out) const {
  const size_t start = out.Position();
  const size_t h = WriteHeader(out);
  WriteSampler(out);
  uint8_t flags = 0x30;
  if (enable1) flags |= 0x40;
  if (enable2) flags |= 0x80;
  out.OrU8(start + h + 2, flags);
  out.OrU8(start + h + 3,
           static_cast<uint8_t>((enable3 ? 0x01 : 0) | (wakeupFromLowPower ? 0x02 : 0)));
  const bool enabled[] = {enable1, enable2, enable3};
  const int32_t offsets[] = {offset1, offset2, offset3};
  const float scales[] = {scale1, scale2, scale3};
  axis::WriteValues(out, enabled, offsets, scales, GetResolution() / 8, "TripleAxisConfig");
  out.U16(TripleSensorInfo(sensorID, sensitivity).range);
  if (specificSensorSettings) {
    specificSensorSettings->EncodeInRecord(out, start);
  }
  return SetLength(out, start);
}

std::wstring TripleAxisConfig::ToString() const {
  return Options().Text(*this, textName(sensorID));
}

std::wstring TripleAxisConfig::ToSimpleString(uint16_t rate) const {
  const wchar_t* prefix = nullptr;
  const wchar_t* unit = nullptr;
  uint32_t shown = sensitivity;
  switch (kindOf(sensorID)) {
    case Kind::Accel:
      prefix = L"  Accelerometer: ";
      unit = L" g";
      break;
    case Kind::Gyro:
      prefix = L"  Gyroscope: ";
      unit = L" \u00B0/s";
      break;
    case Kind::Compass:
      prefix = L"  Compass: ";
      unit = L" gauss";
      if (shown == 0) shown = 49;
      break;
    case Kind::HighG:
      prefix = L"  Accelerometer (High G): ";
      unit = L" g";
      break;
    default: return L"\n";
  }
  return prefix + SamplerConfig::ToSimpleString(rate) + L", Range: \u00B1" +
         std::to_wstring(shown) + unit + L"\n";
}

ChannelPair TripleAxisConfig::GetChannel() const {
  uint8_t values = 3;
  if (sensorID == 1) {
    const auto* gyro = dynamic_cast<const GyroSpecificSettings*>(specificSensorSettings.get());
    if (gyro != nullptr && gyro->gSensorMode == 4) values = 6;
  }
  const uint8_t disabled =
      static_cast<uint8_t>((enable1 ? 0 : 1) | (enable2 ? 0 : 2) | (enable3 ? 0 : 4));
  Channel channel(wordSize, values, ConfigType::TripleAxisConfig, instanceMask, sensorID, disabled);
  channel.conversionFactors.assign(values, GetRangeFactor());
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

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
