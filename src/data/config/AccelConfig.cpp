/*
 * Adds accelerometer hardware settings to RizozezuConfig and converts them between bytes, text and
 * physical range. The settings share the first two bytes with the base record, so the base reads
 * or encodes first and this class adds its bits with OR. hardwareType decides which pair of rate
 * and scale fields counts, in the text, in the encoded bytes and in the range and rate queries.
 */
#include "data/config/AccelConfig.h"
#include "data/RecordText.h"

#include <array>
#include <stdexcept>

namespace velmora {

const text::RecordText<AccelConfig>& AccelConfig::Options() {
  static const text::RecordText<AccelConfig> f = [] {
    text::RecordText<AccelConfig> f("AccelConfig allowed options");
    f.Named(L"AccelConfig", "AccelConfig exception: ", -1);
    f.Base(RizozezuConfig::GetOptionDescription());
    f.AddChecked<uint32_t>("hardwareType", &AccelConfig::hardwareType, 0u, 0u, 1u,
                           "Accelerometer hardware type 0 or 1");
    f.Add<bool>("hardwareScale0", &AccelConfig::hardwareScale0, true,
                "For type 0: full scale (true) or reduced (false)");
    f.AddChecked<uint32_t>("hardwareScale1", &AccelConfig::hardwareScale1, 0u, 0u, 3u,
                           "For type 1: hardware range setting 0:2G, 1:4G, 2:8G, 3:16G");
    f.AddChecked<uint32_t>("hardwareRate0", &AccelConfig::hardwareRate0, 2u, 0u, 3u,
                           "For type 0: hardware rate setting 0-3");
    f.AddChecked<uint32_t>("hardwareRate1", &AccelConfig::hardwareRate1, 19u, 0u, 19u,
                           "For type 1: hardware rate setting 0-19");
    // The qualified call avoids virtual dispatch, which would return to this table and recurse.
    f.BaseText([](const AccelConfig& r) { return r.RizozezuConfig::ToString(); });
    f.TextOrder({"hardwareType", "hardwareRate0", "hardwareScale0", "hardwareRate1",
                 "hardwareScale1", text::kBaseText});
    // Only the pair belonging to the current hardware type appears in the text; for a type other
    // than 0 or 1 neither pair does.
    f.WrittenWhen("hardwareRate0", [](const AccelConfig& r) { return r.hardwareType == 0; });
    f.WrittenWhen("hardwareScale0", [](const AccelConfig& r) { return r.hardwareType == 0; });
    f.WrittenWhen("hardwareRate1", [](const AccelConfig& r) { return r.hardwareType == 1; });
    f.WrittenWhen("hardwareScale1", [](const AccelConfig& r) { return r.hardwareType == 1; });
    return f;
  }();
  return f;
}

const boost::program_options::options_description& AccelConfig::GetOptionDescription() {
  return Options().Description();
}

AccelConfig::AccelConfig(const uint8_t* data) {
  ReadAccel(ByteReader(data, GetLength(), "AccelConfig"));
}

AccelConfig::AccelConfig(ByteReader& reader) {
  ReadAccel(TakeBlock(reader, GetLength(), "AccelConfig"));
}

AccelConfig::AccelConfig(const std::wstring& text) : RizozezuConfig(text) {
  Options().Parse(text, *this);
}

void AccelConfig::ReadAccel(const ByteReader& block) {
  ReadRizozezu(block);
  const uint8_t b0 = block.PeekU8(0);
  const uint8_t b1 = block.PeekU8(1);
  // Both pairs are filled whatever the type is, from overlapping bits: bit 0 of byte 1 is
  // hardwareScale0 and also part of hardwareRate1. Only the pair that matches hardwareType is
  // meaningful.
  hardwareType = b1 >> 5;
  hardwareRate0 = b0 >> 6;
  // The rate is split, with its two low bits at the top of byte 0 and three high bits at the
  // bottom of byte 1. Bytes 0xC0 and 0x24 give type 1, rate 3 + 4 * 4 = 19 and scale 0.
  hardwareRate1 = (b0 >> 6) + 4 * (b1 & 7);
  hardwareScale0 = (b1 & 1) != 0;
  hardwareScale1 = (b1 >> 3) & 3;
}

void AccelConfig::Encode(ByteWriter& out) const {
  const size_t start = out.Position();
  RizozezuConfig::Encode(out);
  // The bits are added to bytes the base has just written, so this must follow its Encode. For a
  // type other than 0 or 1, nothing but the type is added.
  out.OrU8(start + 1, static_cast<uint8_t>(hardwareType << 5));
  if (hardwareType == 0) {
    out.OrU8(start, static_cast<uint8_t>(hardwareRate0 << 6));
    if (hardwareScale0) {
      out.OrU8(start + 1, 0x01);
    }
  } else if (hardwareType == 1) {
    // The cast drops all but the two low bits of the rate: 19 leaves 0xC0 here, and 19 >> 2 = 4
    // goes into byte 1.
    out.OrU8(start, static_cast<uint8_t>(hardwareRate1 << 6));
    out.OrU8(start + 1,
             static_cast<uint8_t>(((hardwareScale1 & 3) << 3) | ((hardwareRate1 >> 2) & 7)));
  }
}

std::wstring AccelConfig::AccelText() const { return Options().Text(*this, L""); }

std::wstring AccelConfig::ToString() const { return Options().Text(*this); }

double AccelConfig::GetRangeFactor() const {
  // Indexed by hardwareScale1. The first entry is 9.80665 / 16000 and the others are 2, 4 and 12
  // times that, so the last step is not a doubling.
  static constexpr std::array<double, 4> kType1 = {0.000612915625, 0.00122583125, 0.0024516625,
                                                   0.0073549875};
  if (hardwareType == 1) {
    // Guards the array index. Decoding bytes yields only 0 to 3, so this concerns values set in
    // other ways.
    if (hardwareScale1 < 0 || hardwareScale1 > 3) {
      throw std::runtime_error("accelerometer hardware range " + std::to_string(hardwareScale1) +
                               " out of range[0,3]");
    }
    return kType1[static_cast<size_t>(hardwareScale1)];
  }
  // Reached for every type except 1, so an unknown type is treated like type 0.
  return hardwareScale0 ? 9.80665 / 340 : 9.80665 / 1024;
}

uint16_t AccelConfig::GetMaxRate() const {
  switch (hardwareType) {
    case 0: return 400;
    case 1: return 5000;
    // The type field has three bits, so values 2 to 7 can arrive from the wire; they report a
    // maximum rate of 0.
    default: return 0;
  }
}

std::wstring AccelConfig::ToSimpleString(uint16_t rate) const {
  std::wstring range;
  if (hardwareType == 0) {
    range = hardwareScale0 ? L"6" : L"2";
  } else if (hardwareType == 1) {
    switch (hardwareScale1) {
      case 0: range = L"2"; break;
      case 1: range = L"4"; break;
      case 2: range = L"8"; break;
      default: range = L"16"; break;
    }
  } else {
    range = L"unknown";
  }
  return L"  Accelerometer: " + SamplingConfig::ToSimpleString(rate) + L", Range: \u00B1" + range +
         L" g";
}

}  // namespace velmora
