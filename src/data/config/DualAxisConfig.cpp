#include "data/config/DualAxisConfig.h"

#include "data/RecordText.h"
#include "data/config/AxisValues.h"
#include "dll/DebugLog.h"

namespace velmora {

const text::RecordText<DualAxisConfig>& DualAxisConfig::Options() {
  using D = DualAxisConfig;
  static const text::RecordText<D> f = [] {
    text::RecordText<D> f("DualAxisConfig allowed options");
    f.Named(L"DualAxisConfig", "DualAxisConfig exception: ", -1);
    f.Base(AxisConfig::GetOptionDescription());
    f.Base(SamplerConfig::GetOptionDescription());
    f.Add<bool>("adoptOffset", &D::adoptOffset, false, "adopt offset");
    f.Add<bool>("adoptScale", &D::adoptScale, false, "adopt scale");
    f.Add<bool>("enable1", &D::enable1, true, "enable X axis");
    f.Add<bool>("enable2", &D::enable2, true, "enable Y axis");
    f.Add<bool>("wakeupFromLowPower", &D::wakeupFromLowPower, false,
                "enable wakeup from low power");
    f.Add<int32_t>("offset1", &D::offset1, 0, "offset X");
    f.Add<int32_t>("offset2", &D::offset2, 0, "offset Y");
    f.Add<float>("scale1", &D::scale1, 1.0f, "scale X");
    f.Add<float>("scale2", &D::scale2, 1.0f, "scale Y");
    f.Add<uint32_t>("sensitivity", &D::sensitivity, 1u, "sensitivity");
    f.AddCustom(
        [](text::OptionSet& o) { o.Add("specificSensorSettings", L"", "specificSensorSettings"); },
        nullptr, nullptr);
    f.BaseText([](const D& r) { return r.AxisConfig::ToString() + r.SamplerConfig::ToString(); });
    f.TextOrder({text::kBaseText, "enable1", "enable2", "wakeupFromLowPower", "adoptScale",
                 "scale1", "scale2", "adoptOffset", "offset1", "offset2", "sensitivity"});
    return f;
  }();
  return f;
}

const boost::program_options::options_description& DualAxisConfig::GetOptionDescription() {
  return Options().Description();
}

DualAxisConfig::DualAxisConfig(uint8_t id, uint8_t headerRev, uint8_t sensorRev)
    : AxisConfig(ConfigType::DualAxisConfig, AxisConfigDescriptorType::Configuration, id, headerRev,
                 sensorRev) {}

DualAxisConfig::DualAxisConfig(const uint8_t* data, uint32_t n)
    : DualAxisConfig(ByteReader(data, n, "DualAxisConfig")) {}

DualAxisConfig::DualAxisConfig(const ByteReader& descriptor)
    : AxisConfig(ConfigType::DualAxisConfig, descriptor) {
  const ByteReader record = Body(descriptor);
  const size_t h = GetHeaderSize();
  ReadSampler(record, h);
  const uint8_t flags = record.PeekU8(h + 2);
  enable1 = (flags & 0x40) != 0;
  enable2 = (flags & 0x80) != 0;
  wakeupFromLowPower = (record.PeekU8(h + 3) & 0x01) != 0;
  ByteReader r = record;
  r.Seek(h + (adoptMod ? 7 : 5));
  const bool enabled[] = {enable1, enable2};
  int32_t offsets[] = {0, 0};
  float scales[] = {1.0f, 1.0f};
  axis::ReadValues(r, (flags & 0x10) != 0, (flags & 0x20) != 0, enabled, offsets, scales, 1);
  offset1 = offsets[0];
  offset2 = offsets[1];
  scale1 = scales[0];
  scale2 = scales[1];
  sensitivity = r.U16();
}

DualAxisConfig::DualAxisConfig(const std::wstring& text)
    : AxisConfig(ConfigType::DualAxisConfig, text), SamplerConfig(text) {
  const auto parsed = Options().Parse(text, *this);
  // No settings kind exists for this record; the value is only reported.
  const std::wstring settings = parsed.Get<std::wstring>("specificSensorSettings");
  if (!settings.empty()) {
    // Text from outside: one log line, control characters escaped.
    VM_LOG(-1, utils::textForLog(settings));
  }
}

uint32_t DualAxisConfig::Write(ByteWriter& out) const {
  const size_t start = out.Position();
  const size_t h = WriteHeader(out);
  WriteSampler(out);
  uint8_t flags = 0x30;  // offsets and scales always present
  if (enable1) flags |= 0x40;
  if (enable2) flags |= 0x80;
  out.OrU8(start + h + 2, flags);
  if (wakeupFromLowPower) out.OrU8(start + h + 3, 0x01);
  const bool enabled[] = {enable1, enable2};
  const int32_t offsets[] = {offset1, offset2};
  const float scales[] = {scale1, scale2};
  axis::WriteValues(out, enabled, offsets, scales, 1, "DualAxisConfig");
  out.U16(sensitivity);
  return SetLength(out, start);
}

std::wstring DualAxisConfig::ToString() const { return Options().Text(*this); }

ChannelPair DualAxisConfig::GetChannel() const {
  const uint8_t disabled = static_cast<uint8_t>((enable1 ? 0 : 1) | (enable2 ? 0 : 2));
  Channel channel(wordSize, 2, ConfigType::DualAxisConfig, instanceMask, sensorID, disabled);
  channel.conversionFactors.assign(2, GetRangeFactor());
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

}  // namespace velmora
