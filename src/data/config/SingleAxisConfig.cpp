#include "data/config/SingleAxisConfig.h"

#include "data/RecordText.h"
#include "data/config/AxisValues.h"
#include "data/config/SingleSensorInfo.h"
#include "data/config/ZuvoDAQSettings.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
enum class Kind { Barometer, Temperature, DataAcquisition, Unknown };

Kind kindOf(uint8_t id) {
  switch (id) {
    case 0:
    case 3: return Kind::Barometer;
    case 1:
    case 4:
    case 5: return Kind::Temperature;
    case 2: return Kind::DataAcquisition;
    default: return Kind::Unknown;
  }
}

const wchar_t* textName(uint8_t id) {
  switch (kindOf(id)) {
    case Kind::Barometer: return L"BarometerConfig";
    case Kind::Temperature: return L"TemperatureConfig";
    case Kind::DataAcquisition: return L"ZuvoDAQChannel";
    default: return L"SingleAxisConfig";
  }
}
}  // namespace

const text::RecordText<SingleAxisConfig>& SingleAxisConfig::Options() {
  using S = SingleAxisConfig;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("SingleAxisConfig allowed options");
    f.Named(L"", "SingleAxisConfig exception: ", -1);
    f.Base(AxisConfig::GetOptionDescription());
    f.Base(SamplerConfig::GetOptionDescription());
    f.Add<bool>("adoptOffset", &S::adoptOffset, false, "adopt offset");
    f.Add<bool>("adoptScale", &S::adoptScale, false, "adopt scale");
    f.Add<bool>("wakeupFromLowPower", &S::wakeupFromLowPower, false,
                "enable wakeup from low power");
    f.Add<int32_t>("offset1", &S::offset1, 0, "offset");
    f.Add<float>("scale1", &S::scale1, 1.0f, "scale");
    f.Add<uint32_t>("sensitivity", &S::sensitivity, 1u, "sensitivity");
    f.AddCustom(
        "specificSensorSettings",
        [](text::OptionSet& o) { o.Add("specificSensorSettings", L"", "specificSensorSettings"); },
        nullptr,
        [](text::TextBuilder& b, const S& r) {
          if (r.specificSensorSettings) {
            b.AddNested("specificSensorSettings", r.specificSensorSettings->ToString());
          }
        });
    f.BaseText([](const S& r) { return r.AxisConfig::ToString() + r.SamplerConfig::ToString(); });
    f.TextOrder({text::kBaseText, "wakeupFromLowPower", "adoptScale", "scale1", "adoptOffset",
                 "offset1", "sensitivity", "specificSensorSettings"});
    return f;
  }();
  return f;
}

const boost::program_options::options_description& SingleAxisConfig::GetOptionDescription() {
  return Options().Description();
}

SingleAxisConfig::SingleAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisConfig(ConfigType::SingleAxisConfig, AxisConfigDescriptorType::Configuration, id,
                 headerRev, sensorRev) {}

SingleAxisConfig::SingleAxisConfig(const uint8_t* data, uint32_t n)
    : SingleAxisConfig(ByteReader(data, n, "SingleAxisConfig")) {}

SingleAxisConfig::SingleAxisConfig(const ByteReader& descriptor)
    : AxisConfig(ConfigType::SingleAxisConfig, descriptor) {
  const ByteReader record = Body(descriptor);
  const size_t h = GetHeaderSize();
  ReadSampler(record, h);
  const uint8_t flags = record.PeekU8(h + 2);
  wakeupFromLowPower = (flags & 0x40) != 0;
  ByteReader r = record;
  r.Seek(h + (adoptMod ? 7 : 5));
  const bool enabled[] = {true};
  int32_t offsets[] = {0};
  float scales[] = {1.0f};
  axis::ReadValues(r, (flags & 0x10) != 0, (flags & 0x20) != 0, enabled, offsets, scales,
                   GetResolution() / 8);
  offset1 = offsets[0];
  scale1 = scales[0];
  sensitivity = r.U16();
  const auto at = static_cast<uint32_t>(r.Position());
  switch (kindOf(sensorID)) {
    case Kind::Barometer:
      specificSensorSettings = ReadSettingsOrNone("SingleAxisConfig", [&] {
        return std::make_shared<BarometerSpecificSettings>(record, at);
      });
      break;
    case Kind::Temperature:
      specificSensorSettings = ReadSettingsOrNone("SingleAxisConfig", [&] {
        return std::make_shared<TemperatureMPUSpecificSettings>(record, at);
      });
      break;
    case Kind::DataAcquisition:
      // A revision-0 record is padded to whole words: its last bytes may be padding.
      specificSensorSettings = std::make_shared<ZuvoDAQSettings>(record, at, headerRevision == 0);
      break;
    default: break;
  }
}

SingleAxisConfig::SingleAxisConfig(const std::wstring& text)
    : AxisConfig(ConfigType::SingleAxisConfig, text), SamplerConfig(text) {
  const auto parsed = Options().Parse(text, *this);
  const std::wstring settings = parsed.Get<std::wstring>("specificSensorSettings");
  try {
    switch (kindOf(sensorID)) {
      case Kind::Barometer:
        specificSensorSettings = std::make_shared<BarometerSpecificSettings>(settings);
        break;
      case Kind::Temperature:
        specificSensorSettings = std::make_shared<TemperatureMPUSpecificSettings>(settings);
        break;
      case Kind::DataAcquisition:
        specificSensorSettings = std::make_shared<ZuvoDAQSettings>(settings);
        break;
      default: break;
    }
  } catch (const std::exception& e) {
    VM_LOG(0, "SingleAxisConfig " << e);
    specificSensorSettings.reset();
  }
}

uint32_t SingleAxisConfig::Write(ByteWriter& out) const {
  const size_t start = out.Position();
  const size_t h = WriteHeader(out);
  WriteSampler(out);
  // Offset and scale are always written.
  out.OrU8(start + h + 2, static_cast<uint8_t>(0x30 | (wakeupFromLowPower ? 0x40 : 0)));
  const bool enabled[] = {true};
  const int32_t offsets[] = {offset1};
  const float scales[] = {scale1};
  axis::WriteValues(out, enabled, offsets, scales, GetResolution() / 8, "SingleAxisConfig");
  out.U16(sensitivity);
  if (specificSensorSettings) {
    specificSensorSettings->EncodeInRecord(out, start);
  }
  return SetLength(out, start);
}

std::wstring SingleAxisConfig::ToString() const {
  return Options().Text(*this, textName(sensorID));
}

std::wstring SingleAxisConfig::ToSimpleString(uint16_t rate) const {
  switch (kindOf(sensorID)) {
    case Kind::Barometer:
      return L"  Barometer: " + SamplerConfig::ToSimpleString(rate) + L", Range: 260 - 1260 hPa\n";
    case Kind::Temperature:
      return L"  Temperature: " + SamplerConfig::ToSimpleString(rate) +
             L", Range: -40 - 85 \u00B0C\n";
    case Kind::DataAcquisition: {
      // Without settings (built from fields, or refused text) the sampler part still shows.
      const auto* daq = dynamic_cast<const ZuvoDAQSettings*>(specificSensorSettings.get());
      return L"  ZuvoDAQ Channel: " + SamplerConfig::ToSimpleString(rate) +
             (daq != nullptr ? daq->ToSimpleString() : L"") + L"\n";
    }
    default: return L"\n";
  }
}

ChannelPair SingleAxisConfig::GetChannel() const {
  Channel channel(wordSize, 1, ConfigType::SingleAxisConfig, instanceMask, sensorID, 0);
  channel.conversionFactors.assign(1, GetRangeFactor());
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

double SingleAxisConfig::GetRangeFactor() const { return SingleSensorInfo(sensorID).factor; }
uint32_t SingleAxisConfig::GetResolution() const { return SingleSensorInfo(sensorID).resolution; }
uint32_t SingleAxisConfig::GetMaxRate() const { return SingleSensorInfo(sensorID).maxRate; }

}  // namespace velmora
