#include "data/config/QuadAxisConfig.h"

#include "data/RecordText.h"
#include "data/config/AxisValues.h"
#include "dll/DebugLog.h"

namespace velmora {

const text::RecordText<QuadAxisConfig>& QuadAxisConfig::Options() {
  using Q = QuadAxisConfig;
  static const text::RecordText<Q> f = [] {
    text::RecordText<Q> f("QuadAxisConfig allowed options");
    f.Named(L"QuadAxisConfig", "QuadAxisConfig exception: ", -1);
    f.Base(AxisConfig::GetOptionDescription());
    f.Base(SamplerConfig::GetOptionDescription());
    f.Add<bool>("adoptOffset", &Q::adoptOffset, false, "adopt offset");
    f.Add<bool>("adoptScale", &Q::adoptScale, false, "adopt scale");
    f.Add<bool>("enable1", &Q::enable1, true, "enable 1st axis");
    f.Add<bool>("enable2", &Q::enable2, true, "enable 2nd axis");
    f.Add<bool>("enable3", &Q::enable3, true, "enable 3th axis");
    f.Add<bool>("enable4", &Q::enable4, true, "enable 4th axis");
    f.Add<bool>("wakeupFromLowPower", &Q::wakeupFromLowPower, false,
                "enable wakeup from low power");
    f.Add<int32_t>("offset1", &Q::offset1, 0, "offset 1");
    f.Add<int32_t>("offset2", &Q::offset2, 0, "offset 2");
    f.Add<int32_t>("offset3", &Q::offset3, 0, "offset 3");
    f.Add<int32_t>("offset4", &Q::offset4, 0, "offset 4");
    f.Add<float>("scale1", &Q::scale1, 1.0f, "scale 1");
    f.Add<float>("scale2", &Q::scale2, 1.0f, "scale 2");
    f.Add<float>("scale3", &Q::scale3, 1.0f, "scale 3");
    f.Add<float>("scale4", &Q::scale4, 1.0f, "scale 4");
    f.Add<uint32_t>("sensitivity", &Q::sensitivity, 1u, "sensitivity");
    f.AddCustom(
        "specificSensorSettings",
        [](text::OptionSet& o) { o.Add("specificSensorSettings", L"", "specificSensorSettings"); },
        nullptr,
        [](text::TextBuilder& b, const Q& r) {
          // Only the presence of settings is written: this record has no settings kind.
          if (r.specificSensorSettings) b.AddNested("specificSensorSettings", L"");
        });
    f.BaseText([](const Q& r) { return r.AxisConfig::ToString() + r.SamplerConfig::ToString(); });
    f.TextOrder({text::kBaseText, "enable1", "enable2", "enable3", "enable4", "wakeupFromLowPower",
                 "adoptScale", "scale1", "scale2", "scale3", "scale4", "adoptOffset", "offset1",
                 "offset2", "offset3", "offset4", "sensitivity", "specificSensorSettings"});
    return f;
  }();
  return f;
}

const boost::program_options::options_description& QuadAxisConfig::GetOptionDescription() {
  return Options().Description();
}

QuadAxisConfig::QuadAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisConfig(ConfigType::QuadAxisConfig, AxisConfigDescriptorType::Configuration, id, headerRev,
                 sensorRev) {}

QuadAxisConfig::QuadAxisConfig(const uint8_t* data, uint32_t n)
    : QuadAxisConfig(ByteReader(data, n, "QuadAxisConfig")) {}

QuadAxisConfig::QuadAxisConfig(const ByteReader& descriptor)
    : AxisConfig(ConfigType::QuadAxisConfig, descriptor) {
  const ByteReader record = Body(descriptor);
  const size_t h = GetHeaderSize();
  ReadSampler(record, h);
  const uint8_t flags = record.PeekU8(h + 2);
  const uint8_t more = record.PeekU8(h + 3);
  enable1 = (flags & 0x40) != 0;
  enable2 = (flags & 0x80) != 0;
  enable3 = (more & 0x01) != 0;
  enable4 = (more & 0x02) != 0;
  wakeupFromLowPower = (more & 0x04) != 0;
  ByteReader r = record;
  r.Seek(h + (adoptMod ? 7 : 5));
  const bool enabled[] = {enable1, enable2, enable3, enable4};
  int32_t offsets[] = {0, 0, 0, 0};
  float scales[] = {1.0f, 1.0f, 1.0f, 1.0f};
  axis::ReadValues(r, (flags & 0x10) != 0, (flags & 0x20) != 0, enabled, offsets, scales, 1);
  offset1 = offsets[0];
  offset2 = offsets[1];
  offset3 = offsets[2];
  offset4 = offsets[3];
  scale1 = scales[0];
  scale2 = scales[1];
  scale3 = scales[2];
  scale4 = scales[3];
  sensitivity = r.U16();
}

QuadAxisConfig::QuadAxisConfig(const std::wstring& text)
    : AxisConfig(ConfigType::QuadAxisConfig, text), SamplerConfig(text) {
  const auto parsed = Options().Parse(text, *this);
  // No settings kind exists for this record; the value is only reported, as
  // text from outside: one log line, control characters escaped.
  VM_LOG(-1, utils::textForLog(parsed.Get<std::wstring>("specificSensorSettings")));
}

uint32_t QuadAxisConfig::Write(ByteWriter& out) const {
  const size_t start = out.Position();
  const size_t h = WriteHeader(out);
  WriteSampler(out);
  uint8_t flags = 0x30;
  if (enable1) flags |= 0x40;
  if (enable2) flags |= 0x80;
  out.OrU8(start + h + 2, flags);
  out.OrU8(start + h + 3, static_cast<uint8_t>((enable3 ? 0x01 : 0) | (enable4 ? 0x02 : 0) |
                                               (wakeupFromLowPower ? 0x04 : 0)));
  const bool enabled[] = {enable1, enable2, enable3, enable4};
  const int32_t offsets[] = {offset1, offset2, offset3, offset4};
  const float scales[] = {scale1, scale2, scale3, scale4};
  axis::WriteValues(out, enabled, offsets, scales, 1, "QuadAxisConfig");
  out.U16(sensitivity);
  return SetLength(out, start);
}

std::wstring QuadAxisConfig::ToString() const { return Options().Text(*this); }

ChannelPair QuadAxisConfig::GetChannel() const {
  const uint8_t disabled = static_cast<uint8_t>((enable1 ? 0 : 1) | (enable2 ? 0 : 2) |
                                                (enable3 ? 0 : 4) | (enable4 ? 0 : 8));
  Channel channel(wordSize, 4, ConfigType::QuadAxisConfig, instanceMask, sensorID, disabled);
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

}  // namespace velmora
