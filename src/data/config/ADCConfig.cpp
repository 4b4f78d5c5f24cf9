/*
 * Reads, writes and prints the 16-byte analogue block on top of SamplingConfig. Both byte
 * constructors go through ReadADC, which lets the base read its part first and then picks its own
 * bits out of the same block. Encode works the same way: the base writes first, then flags and
 * channelMap are merged into bytes it has already written. Set and Get translate between
 * channelMap bits and ADCChannel values.
 */
#include "data/config/ADCConfig.h"

#include "data/Fields.h"
#include "data/RecordText.h"

namespace velmora {

const text::RecordText<ADCConfig>& ADCConfig::Options() {
  static const text::RecordText<ADCConfig> f = [] {
    text::RecordText<ADCConfig> f("ADCConfig allowed options");
    f.Named(L"ADCConfig", "ADCConfig exception: ", -1);
    f.Base(SamplingConfig::GetOptionDescription());
    f.Add<bool>("adoptOffset", &ADCConfig::adoptOffset, false, "adopt offset");
    f.Add<bool>("adoptScale", &ADCConfig::adoptScale, false, "adopt scale");
    f.Add<bool>("asGPIO1", &ADCConfig::asGPIO1, false, "use channel 1 as GPIO");
    f.Add<bool>("asGPIO2", &ADCConfig::asGPIO2, false, "use channel 2 as GPIO");
    f.Add<int32_t>("offset1", &ADCConfig::offset1, 0, "offset first channel");
    f.Add<int32_t>("offset2", &ADCConfig::offset2, 0, "");
    // A signed 16-bit value with 11 fraction bits starts at -32768 / 2048 = -16 and stays below
    // 16.
    f.AddChecked<float>("scale1", &ADCConfig::scale1, 1.0f, -16.0f, 15.999999f, "");
    f.AddChecked<float>("scale2", &ADCConfig::scale2, 1.0f, -16.0f, 15.999999f,
                        "scale second channel");
    f.Add<uint32_t>("channelMap", &ADCConfig::channelMap, 0u,
                    "channel map bits, set 2 bits (bit 0=A2/VBAT,A0,A1,A3,A4,A5,A6,A7)");
    // Names the base version explicitly; a virtual call would come back to this table and recurse.
    f.BaseText([](const ADCConfig& r) { return r.SamplingConfig::ToString(); });
    f.TextOrder({"channelMap", "asGPIO1", "asGPIO2", text::kBaseText, "adoptScale", "scale1",
                 "scale2", "adoptOffset", "offset1", "offset2"});
    return f;
  }();
  return f;
}

const boost::program_options::options_description& ADCConfig::GetOptionDescription() {
  return Options().Description();
}

ADCConfig::ADCConfig(const uint8_t* data) { ReadADC(ByteReader(data, GetLength(), "ADCConfig")); }

ADCConfig::ADCConfig(ByteReader& reader) { ReadADC(TakeBlock(reader, GetLength(), "ADCConfig")); }

ADCConfig::ADCConfig(const std::wstring& text) : SamplingConfig(text) {
  Options().Parse(text, *this);
}

void ADCConfig::ReadADC(const ByteReader& block) {
  ReadSampling(block);
  const uint8_t b0 = block.PeekU8(0);
  // Only the GPIO bits are taken from the upper half of byte 0. The adopt bits are not read, so
  // both flags keep their default of false.
  asGPIO1 = (b0 & 0x40) != 0;
  asGPIO2 = (b0 & 0x80) != 0;
  channelMap = block.PeekU8(1);
  // The block is const and seeking moves a reader, so the sequential reads use a copy.
  ByteReader r = block;
  r.Seek(4);
  offset1 = r.S16();
  offset2 = r.S16();
  r.Seek(10);
  scale1 = utils::FixedPointToFloat(r.S16(), 11);
  scale2 = utils::FixedPointToFloat(r.S16(), 11);
}

void ADCConfig::Encode(ByteWriter& out) const {
  // Both scales are converted before anything is written, so a refused one leaves the writer
  // untouched.
  const int32_t s1 = utils::CheckedFloatToFixedPoint(scale1, 11, "ADCConfig scale1");
  const int32_t s2 = utils::CheckedFloatToFixedPoint(scale2, 11, "ADCConfig scale2");
  const size_t start = out.Position();
  SamplingConfig::Encode(out);
  uint8_t flags = 0;
  if (adoptOffset) flags |= 0x10;
  if (adoptScale) flags |= 0x20;
  if (asGPIO1) flags |= 0x40;
  if (asGPIO2) flags |= 0x80;
  // Merged with OR because the base keeps its own bits in byte 0, whereas byte 1 is replaced
  // outright. Both bytes must exist by now, so the base has to encode first.
  out.OrU8(start, flags);
  out.PatchU8(start + 1, channelMap);
  out.S16(offset1);
  out.S16(offset2);
  out.Zeros(2);
  // The cast keeps the two's complement bits: -1.0 becomes -2048 and is written as 0xF800.
  out.U16(static_cast<uint16_t>(s1));
  out.U16(static_cast<uint16_t>(s2));
  out.Zeros(2);
}

std::wstring ADCConfig::ToString() const { return Options().Text(*this); }

void ADCConfig::Set(ADCChannel first, ADCChannel second) {
  auto bit = [](ADCChannel c) {
    // None, or any value from 8 up, yields no bit.
    const auto n = static_cast<uint8_t>(c);
    return n < 8 ? static_cast<uint8_t>(1u << n) : uint8_t{0};
  };
  if (first == ADCChannel::None) {
    channelMap = 0;
  } else if (second == ADCChannel::None) {
    channelMap = bit(first);
  } else {
    // A0 with A3 gives 0x02 | 0x08 = 0x0A. Naming the same input twice sets one bit, so Get then
    // reports None as the second.
    channelMap = static_cast<uint8_t>(bit(first) | bit(second));
  }
}

void ADCConfig::Get(ADCChannel& first, ADCChannel& second) const {
  first = ADCChannel::None;
  second = ADCChannel::None;
  // Scans from the lowest bit, so the order given to Set is lost: Set(A3, A0) is read back as A0,
  // A3.
  for (uint8_t i = 0; i < 8; ++i) {
    if ((channelMap & (1u << i)) == 0) continue;
    if (first == ADCChannel::None) {
      first = static_cast<ADCChannel>(i);
    } else {
      second = static_cast<ADCChannel>(i);
      break;
    }
  }
}

}  // namespace velmora
