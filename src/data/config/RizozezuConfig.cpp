/*
 * Maps the 16-byte motion block to members and text through one declarative layout, built on first
 * use. The sampling part comes from the SamplingConfig base, and the layout covers the two
 * adoption flags, the offsets and the scales. Reading, writing and text all use that table, so a
 * change to an entry affects all three.
 */
#include "data/config/RizozezuConfig.h"

#include "data/config/FixedLayout.h"

namespace velmora {

float checkScale(float value) { return utils::checkRange(value, -16.0f, 15.999999f); }

const detail::FixedLayout<RizozezuConfig>& RizozezuConfig::Layout() {
  using K = RizozezuConfig;
  using detail::Bit, detail::Whole;
  // Scales are fixed point with 11 fraction bits: 1.0 is stored as 2048 and -16.0 as -32768, the
  // lowest signed 16-bit value.
  static const auto layout =
      detail::FixedLayout<K>("RizozezuConfig", L"", kBlockLength)
          .Base(SamplingConfig::GetOptionDescription())
          .WriteOnlyFlag("adoptOffset", &K::adoptOffset, Bit(0, 4), false, "adopt offset")
          .WriteOnlyFlag("adoptScale", &K::adoptScale, Bit(0, 5), false, "adopt scale")
          .Signed("offsetX", &K::offsetX, Whole(4, 2), 0, "offsetX")
          .Signed("offsetY", &K::offsetY, Whole(6, 2), 0, "offsetY")
          .Signed("offsetZ", &K::offsetZ, Whole(8, 2), 0, "offsetZ")
          .Scale("scaleX", &K::scaleX, Whole(10, 2), 11, 1.0f, -16.0f, 15.999999f, "scaleX")
          .Scale("scaleY", &K::scaleY, Whole(12, 2), 11, 1.0f, -16.0f, 15.999999f, "scaleY")
          .Scale("scaleZ", &K::scaleZ, Whole(14, 2), 11, 1.0f, -16.0f, 15.999999f, "scaleZ")
          .BaseText([](const K& r) { return r.SamplingConfig::ToString(); })
          .TextOrder({text::kBaseText, "adoptScale", "scaleX", "scaleY", "scaleZ", "adoptOffset",
                      "offsetX", "offsetY", "offsetZ"});
  return layout;
}

const boost::program_options::options_description& RizozezuConfig::GetOptionDescription() {
  return Layout().Description();
}

RizozezuConfig::RizozezuConfig(const std::wstring& text) : SamplingConfig(text) {
  Layout().Parse(text, *this);
}

void RizozezuConfig::ReadRizozezu(const ByteReader& block) {
  ReadSampling(block);
  Layout().Read(block, *this);
  // The motion block reads a zero mod as 1, as it reads a zero scale as 1.0.
  if (mod == 0) {
    mod = 1;
  }
}

// The callback supplies the sampling part. Its qualified call avoids virtual dispatch, which would
// re-enter this method.
void RizozezuConfig::Encode(ByteWriter& out) const {
  Layout().Encode(*this, out, [&] { SamplingConfig::Encode(out); });
}

std::wstring RizozezuConfig::ToString() const { return Layout().ToString(*this); }

}  // namespace velmora
