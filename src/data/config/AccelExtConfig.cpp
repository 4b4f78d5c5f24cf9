/*
 * Converts the extended accelerometer block between its 22 wire bytes, its option text and its
 * members, and derives the channel description for its samples. Both byte constructors end in
 * ReadExt, which hands the inner 16 bytes to the base class and takes the four leading bytes
 * itself. Text runs through the base constructor first and then through the option table that also
 * produces ToString. Encode mirrors ReadExt, so a change to the layout has to be made in both.
 */
#include "data/config/AccelExtConfig.h"

#include "data/RecordText.h"
#include "dll/DebugLog.h"

namespace velmora {

const text::RecordText<AccelConfigExt>& AccelConfigExt::Options() {
  static const text::RecordText<AccelConfigExt> f = [] {
    text::RecordText<AccelConfigExt> f("AccelConfigExt allowed options");
    f.Named(L"AccelConfigExt", "AccelConfigExt exception: ", -1);
    f.Base(AccelConfig::GetOptionDescription());
    f.Add<uint32_t>("instance", &AccelConfigExt::instance, 0u,
                    "Instance of this sensor, 0 represents first sensor of this type");
    f.Add<uint32_t>("samplingChannel", &AccelConfigExt::samplingChannel, 255u,
                    "Sampling channel to (re)use, 0xFF for original/legacy channel");
    f.Add<uint32_t>("wordSize", &AccelConfigExt::wordSize, 16u,
                    "Number of bits per value in this channel");
    f.Add<uint32_t>("revision", &AccelConfigExt::revision, 0u, "Revision of the configuration");
    f.Add<uint32_t>("channelPositionMask", &AccelConfigExt::channelPositionMask, 7u,
                    "Positions to use in channel, i.e. bits for active axis numbers");
    f.ReadOnly("revision");
    f.BaseText([](const AccelConfigExt& r) { return r.AccelText(); });
    return f;
  }();
  return f;
}

const boost::program_options::options_description& AccelConfigExt::GetOptionDescription() {
  return Options().Description();
}

// Only default construction picks type 1 here; the other constructors leave hardwareType to the
// base class, from the bytes or the text.
AccelConfigExt::AccelConfigExt() { hardwareType = 1; }

AccelConfigExt::AccelConfigExt(const uint8_t* data) {
  ReadExt(ByteReader(data, GetLength(), "AccelConfigExt"));
}

AccelConfigExt::AccelConfigExt(ByteReader& reader) {
  ReadExt(TakeBlock(reader, GetLength(), "AccelConfigExt"));
}

AccelConfigExt::AccelConfigExt(const std::wstring& text) : AccelConfig(text) {
  Options().Parse(text, *this);
}

void AccelConfigExt::ReadExt(const ByteReader& block) {
  // The copy moves to byte 4 for the base block, while the peeks below count from the start of the
  // untouched original.
  ByteReader r = block;
  r.Seek(4);
  ReadAccel(r.Sub(AccelConfig::GetLength()));
  instance = block.PeekU8(0);
  samplingChannel = block.PeekU8(1);
  // The five bits hold the size minus one, so they cover 1 to 32: byte 0x2F gives 15 + 1 = 16 bits
  // and revision 1.
  wordSize = static_cast<uint8_t>((block.PeekU8(2) & 31) + 1);
  revision = static_cast<uint8_t>(block.PeekU8(2) >> 5);
  channelPositionMask = block.PeekU8(3);
}

void AccelConfigExt::Encode(ByteWriter& out) const {
  out.U8(instance);
  out.U8(samplingChannel);
  // Inverse of ReadExt: wordSize 16 and revision 1 give 0x20 | 0x0F = 0x2F. A size has to lie in
  // 1-32 and a revision in 0-7 to read back unchanged.
  out.U8(static_cast<uint8_t>((revision << 5) | ((wordSize - 1) & 31)));
  out.U8(channelPositionMask);
  AccelConfig::Encode(out);
  // Fills the block up to GetLength(): 4 + 16 + 2 = 22 bytes.
  out.Zeros(2);
}

std::wstring AccelConfigExt::ToString() const { return Options().Text(*this); }

ChannelPair AccelConfigExt::GetChannel() const {
  // The channel wants the positions that are off, so the mask is inverted within its three bits:
  // mask 5 (positions 0 and 2 active) becomes 2, and the default 7 becomes 0.
  Channel channel(wordSize, 3, ConfigType::AccelConfigExt, instance, 0,
                  static_cast<uint8_t>(~channelPositionMask & 7));
  const double factor = GetRangeFactor();
  channel.conversionFactors.assign(3, factor);
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

}  // namespace velmora
