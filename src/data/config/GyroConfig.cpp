/*
 * Adds three gyroscope fields to the motion-sensor block of RizozezuConfig. One static Layout
 * describes where each field lies and how it is named in text, and reading, writing, parsing and
 * printing all go through it after or around the base class's own step.
 */
#include "data/config/GyroConfig.h"
#include "data/config/FixedLayout.h"

namespace velmora {

const detail::FixedLayout<GyroConfig>& GyroConfig::Layout() {
  using K = GyroConfig;
  using detail::Bit, detail::Whole;
  // The byte holds the divider less one, so 1-255 is stored as 0-254 and a divider of 5 is written
  // as 4. The base text is called by its qualified name because a plain virtual ToString would
  // come back to this class and recurse without end.
  static const auto layout =
      detail::FixedLayout<K>("GyroConfig", L"GyroConfig", GetLength())
          .Base(RizozezuConfig::GetOptionDescription())
          .CheckedMinusOne<uint32_t>("rateDivider", &K::rateDivider, Whole(16, 1), 1u, 1u, 255u,
                                     "Sample rate divider 1-255")
          .Checked<uint32_t>("filter", &K::filter, Whole(17, 1), 0u, 0u, 7u, "Filter index 0-7")
          .Flag("fullscale", &K::fullscale, Bit(0, 6), true, "fullscale")
          .BaseText([](const K& r) { return r.RizozezuConfig::ToString(); });
  return layout;
}

const boost::program_options::options_description& GyroConfig::GetOptionDescription() {
  return Layout().Description();
}

GyroConfig::GyroConfig(const uint8_t* data) {
  ReadGyro(ByteReader(data, GetLength(), "GyroConfig"));
}

GyroConfig::GyroConfig(ByteReader& reader) {
  ReadGyro(TakeBlock(reader, GetLength(), "GyroConfig"));
}

GyroConfig::GyroConfig(const std::wstring& text) : RizozezuConfig(text) {
  Layout().Parse(text, *this);
}

void GyroConfig::ReadGyro(const ByteReader& block) {
  // Both steps read the same 18-byte block: the base takes its own fields, then the layout picks
  // out bit 6 of byte 0 and bytes 16-17.
  ReadRizozezu(block);
  Layout().Read(block, *this);
}

void GyroConfig::Encode(ByteWriter& out) const {
  // The base encoder is handed over as a callback because the fullscale bit shares byte 0 with
  // data the base writes.
  Layout().Encode(*this, out, [&] { RizozezuConfig::Encode(out); });
}

std::wstring GyroConfig::ToString() const { return Layout().ToString(*this); }

std::wstring GyroConfig::ToSimpleString(uint16_t rate) const {
  return L"  Gyroscope: " + SamplingConfig::ToSimpleString(rate) + L", Range: \u00B12000 \u00B0/s";
}

}  // namespace velmora
