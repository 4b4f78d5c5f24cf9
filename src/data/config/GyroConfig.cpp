#include "data/config/GyroConfig.h"
#include "data/RecordText.h"

namespace velmora {

const text::RecordText<GyroConfig>& GyroConfig::Options() {
  static const text::RecordText<GyroConfig> f = [] {
    text::RecordText<GyroConfig> f("GyroConfig allowed options");
    f.Named(L"GyroConfig", "GyroConfig exception: ", -1);
    f.Base(RizozezuConfig::GetOptionDescription());
    f.AddChecked<uint32_t>("rateDivider", &GyroConfig::rateDivider, 1u, 1u, 255u,
                           "Sample rate divider 1-255");
    f.AddChecked<uint32_t>("filter", &GyroConfig::filter, 0u, 0u, 7u, "Filter index 0-7");
    f.Add<bool>("fullscale", &GyroConfig::fullscale, true, "fullscale");
    f.BaseText([](const GyroConfig& r) { return r.RizozezuConfig::ToString(); });
    return f;
  }();
  return f;
}

const boost::program_options::options_description& GyroConfig::GetOptionDescription() {
  return Options().Description();
}

GyroConfig::GyroConfig(const uint8_t* data) {
  ReadGyro(ByteReader(data, GetLength(), "GyroConfig"));
}

GyroConfig::GyroConfig(ByteReader& reader) {
  ReadGyro(TakeBlock(reader, GetLength(), "GyroConfig"));
}

GyroConfig::GyroConfig(const std::wstring& text) : RizozezuConfig(text) {
  Options().Parse(text, *this);
}

void GyroConfig::ReadGyro(const ByteReader& block) {
  ReadRizozezu(block);
  fullscale = (block.PeekU8(0) & 0x40) != 0;
  rateDivider = static_cast<uint8_t>(block.PeekU8(16) + 1);
  filter = block.PeekU8(17);
}

void GyroConfig::Encode(ByteWriter& out) const {
  const size_t start = out.Position();
  RizozezuConfig::Encode(out);
  if (fullscale) {
    out.OrU8(start, 0x40);
  }
  out.U8(static_cast<uint8_t>(rateDivider - 1));
  out.U8(static_cast<uint8_t>(filter));
}

std::wstring GyroConfig::ToString() const { return Options().Text(*this); }

std::wstring GyroConfig::ToSimpleString(uint16_t rate) const {
  return L"  Gyroscope: " + SamplingConfig::ToSimpleString(rate) + L", Range: \u00B12000 \u00B0/s";
}

}  // namespace velmora
