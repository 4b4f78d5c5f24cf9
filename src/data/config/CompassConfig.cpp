/*
 * Translates the magnetometer settings between bytes, text and fields, and derives the measuring
 * range and rate limit from them. The base class handles its share of the same block first, and
 * this class then adds its three fields in bits of the first two bytes. Text input and output both
 * go through one shared option table. Gain and type also serve as table indexes, so the range
 * functions check them before any lookup.
 */
#include "data/config/CompassConfig.h"
#include "data/RecordText.h"

#include <array>
#include <stdexcept>

namespace velmora {

const text::RecordText<CompassConfig>& CompassConfig::Options() {
  static const text::RecordText<CompassConfig> f = [] {
    text::RecordText<CompassConfig> f("CompassConfig allowed options");
    f.Named(L"CompassConfig", "CompassConfig exception: ", -1);
    f.Base(RizozezuConfig::GetOptionDescription());
    f.AddChecked<uint32_t>("hardwareRate", &CompassConfig::hardwareRate, 6u, 0u, 6u,
                           "hardware rate index 0-6");
    f.AddChecked<uint32_t>("hardwareGain", &CompassConfig::hardwareGain, 1u, 0u, 7u,
                           "hardware gain index 0-7");
    // The limit of 1 applies to text. Bytes give this field two bits, so 2 and 3 can still arrive
    // by that way and the functions below have to cope with them.
    f.AddChecked<uint32_t>("hardwareType", &CompassConfig::hardwareType, 1u, 0u, 1u,
                           "hardware type 0=HMCC5843, 1=HMC5883L");
    f.BaseText([](const CompassConfig& r) { return r.RizozezuConfig::ToString(); });
    return f;
  }();
  return f;
}

const boost::program_options::options_description& CompassConfig::GetOptionDescription() {
  return Options().Description();
}

CompassConfig::CompassConfig(const uint8_t* data) {
  ReadCompass(ByteReader(data, GetLength(), "CompassConfig"));
}

CompassConfig::CompassConfig(ByteReader& reader) {
  ReadCompass(TakeBlock(reader, GetLength(), "CompassConfig"));
}

CompassConfig::CompassConfig(const std::wstring& text) : RizozezuConfig(text) {
  // Runs in the body because this class's member defaults are set after the base constructor
  // finishes; values filled in earlier would be overwritten by them.
  Options().Parse(text, *this);
}

void CompassConfig::ReadCompass(const ByteReader& block) {
  ReadRizozezu(block);
  const uint8_t b0 = block.PeekU8(0);
  const uint8_t b1 = block.PeekU8(1);
  // The rate is split over two bytes. Rate 6 is binary 110: the low bits 10 sit at the top of b0
  // and give 2, and bit 0 of b1 adds 4.
  hardwareRate = (b0 >> 6) + 4 * (b1 & 1);
  hardwareGain = (b1 >> 1) & 7;
  hardwareType = (b1 >> 4) & 3;
}

void CompassConfig::Encode(ByteWriter& out) const {
  const size_t start = out.Position();
  RizozezuConfig::Encode(out);
  // The base class has already written these two bytes, so the fields are ORed in beside its bits.
  // The cast drops the rate's third bit, which goes into the next byte: 6 << 6 is 0x180 and leaves
  // 0x80.
  out.OrU8(start, static_cast<uint8_t>(hardwareRate << 6));
  out.OrU8(start + 1, static_cast<uint8_t>(((hardwareRate >> 2) & 1) | ((hardwareGain & 7) << 1) |
                                           ((hardwareType & 3) << 4)));
}

std::wstring CompassConfig::ToString() const { return Options().Text(*this); }

double CompassConfig::GetRangeFactor() const {
  static constexpr std::array<std::array<double, 8>, 2> kCountsPerGauss = {{
      {1620, 1300, 970, 780, 530, 460, 390, 280},
      {1370, 1090, 820, 660, 440, 390, 330, 230},
  }};
  // The unsigned cast turns a negative gain into a large number, so this one test covers both ends
  // of the index range.
  if (static_cast<uint32_t>(hardwareGain) > 7) {
    throw std::runtime_error("compass hardware gain too high");
  }
  if (hardwareType != 0 && hardwareType != 1) {
    throw std::runtime_error("unknown compass hardware type");
  }
  // The table holds counts per gauss, hence the reciprocal: type 1 with gain 1 gives 1/1090 gauss
  // per count.
  return 1.0 /
         kCountsPerGauss[static_cast<size_t>(hardwareType)][static_cast<size_t>(hardwareGain)];
}

uint16_t CompassConfig::GetMaxRate() const {
  switch (hardwareType) {
    case 0: return 50;
    case 1: return 75;
    default: return 0;
  }
}

std::wstring CompassConfig::ToSimpleString(uint16_t rate) const {
  static const std::array<std::array<const wchar_t*, 8>, 2> kRanges = {{
      {L"0.7", L"1.0", L"1.5", L"2.0", L"3.2", L"3.8", L"4.5", L"6.5"},
      {L"0.88", L"1.3", L"1.9", L"2.5", L"4.0", L"4.7", L"5.6", L"8.1"},
  }};
  std::wstring range = L"unknown";
  if (hardwareType == 0 || hardwareType == 1) {
    // A gain outside 0 to 6, negative ones included, falls to the last column, so the description
    // never throws for a gain that GetRangeFactor refuses.
    const size_t gain =
        (hardwareGain >= 0 && hardwareGain <= 6) ? static_cast<size_t>(hardwareGain) : 7;
    range = kRanges[static_cast<size_t>(hardwareType)][gain];
  }
  return L"  Compass: " + SamplingConfig::ToSimpleString(rate) + L", Range: \u00B1" + range +
         L" gauss";
}

}  // namespace velmora
