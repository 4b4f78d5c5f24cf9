#include "data/config/RizozezuConfig.h"

#include "data/Fields.h"
#include "data/RecordText.h"

namespace velmora {

float checkScale(float value) { return utils::checkRange(value, -16.0f, 15.999999f); }

const text::RecordText<RizozezuConfig>& RizozezuConfig::Options() {
  static const text::RecordText<RizozezuConfig> f = [] {
    text::RecordText<RizozezuConfig> f("RizozezuConfig allowed options");
    f.Named(L"", "RizozezuConfig exception: ", -1);
    f.Base(SamplingConfig::GetOptionDescription());
    f.Add<bool>("adoptOffset", &RizozezuConfig::adoptOffset, false, "adopt offset");
    f.Add<bool>("adoptScale", &RizozezuConfig::adoptScale, false, "adopt scale");
    f.Add<int32_t>("offsetX", &RizozezuConfig::offsetX, 0, "offsetX");
    f.Add<int32_t>("offsetY", &RizozezuConfig::offsetY, 0, "offsetY");
    f.Add<int32_t>("offsetZ", &RizozezuConfig::offsetZ, 0, "offsetZ");
    f.AddChecked<float>("scaleX", &RizozezuConfig::scaleX, 1.0f, -16.0f, 15.999999f, "scaleX");
    f.AddChecked<float>("scaleY", &RizozezuConfig::scaleY, 1.0f, -16.0f, 15.999999f, "scaleY");
    f.AddChecked<float>("scaleZ", &RizozezuConfig::scaleZ, 1.0f, -16.0f, 15.999999f, "scaleZ");
    f.BaseText([](const RizozezuConfig& r) { return r.SamplingConfig::ToString(); });
    f.TextOrder({text::kBaseText, "adoptScale", "scaleX", "scaleY", "scaleZ", "adoptOffset",
                 "offsetX", "offsetY", "offsetZ"});
    return f;
  }();
  return f;
}

const boost::program_options::options_description& RizozezuConfig::GetOptionDescription() {
  return Options().Description();
}

RizozezuConfig::RizozezuConfig(const std::wstring& text) : SamplingConfig(text) {
  Options().Parse(text, *this);
}

void RizozezuConfig::ReadRizozezu(const ByteReader& block) {
  ReadSampling(block, true);
  ByteReader r = block;
  r.Seek(4);
  offsetX = r.S16();
  offsetY = r.S16();
  offsetZ = r.S16();
  auto scale = [&r]() {
    const float s = utils::FixedPointToFloat(r.S16(), 11);
    return s == 0.0f ? 1.0f : s;
  };
  scaleX = scale();
  scaleY = scale();
  scaleZ = scale();
  if (mod == 0) {
    mod = 1;
  }
  adoptOffset = false;
  adoptScale = false;
}

void RizozezuConfig::Encode(ByteWriter& out) const {
  // Convert first, so a refused scale leaves nothing half written.
  const int32_t sx = utils::CheckedFloatToFixedPoint(scaleX, 11, "RizozezuConfig scaleX");
  const int32_t sy = utils::CheckedFloatToFixedPoint(scaleY, 11, "RizozezuConfig scaleY");
  const int32_t sz = utils::CheckedFloatToFixedPoint(scaleZ, 11, "RizozezuConfig scaleZ");
  const size_t start = out.Position();
  SamplingConfig::Encode(out);
  uint8_t adopt = 0;
  if (adoptOffset) adopt |= 0x10;
  if (adoptScale) adopt |= 0x20;
  out.OrU8(start, adopt);
  out.S16(offsetX);
  out.S16(offsetY);
  out.S16(offsetZ);
  out.U16(static_cast<uint16_t>(sx));
  out.U16(static_cast<uint16_t>(sy));
  out.U16(static_cast<uint16_t>(sz));
}

std::wstring RizozezuConfig::ToString() const { return Options().Text(*this); }

}  // namespace velmora
