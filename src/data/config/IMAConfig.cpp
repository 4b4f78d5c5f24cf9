/*
 * Converts the 8-byte IMA block to and from fields and text, and describes the stream it
 * configures as a channel. SamplingConfig handles the sampling flags and the modulus, while this
 * class adds its own bits to the shared byte 0 and owns bytes 4-7. The block version decides
 * whether byte 7 carries channel numbers, and reading, encoding and text output each make that
 * distinction.
 */
#include "data/config/IMAConfig.h"

#include <stdexcept>

#include "data/RecordText.h"
#include "dll/DebugLog.h"

namespace velmora {

const text::RecordText<IMAConfig>& IMAConfig::Options() {
  static const text::RecordText<IMAConfig> f = [] {
    text::RecordText<IMAConfig> f("IMAConfig allowed options");
    f.Named(L"IMAConfig", "IMAConfig exception: ", -1);
    f.Base(SamplingConfig::GetOptionDescription());
    f.Add<bool>("adoptInterval", &IMAConfig::adoptInterval, false, "adopt interval");
    f.Add<bool>("adoptValuesPerMessage", &IMAConfig::adoptValuesPerMessage, false,
                "adopt valuesPerMessage");
    f.AddChecked<uint32_t>("imaVersion", &IMAConfig::imaVersion, 0u, 0u, 8u,
                           "Version of the IMA configuration");
    f.Add<uint32_t>("interval", &IMAConfig::interval, 10u, "interval in seconds");
    f.AddChecked<uint32_t>("valuesPerMessage", &IMAConfig::valuesPerMessage, 6u, 0u, 255u,
                           "values per message");
    f.AddChecked<uint32_t>("samplingChannel", &IMAConfig::samplingChannel, 0u, 0u, 15u,
                           "Sampling channel to use (imaVersion 1)");
    f.AddChecked<uint32_t>("subscribedChannel", &IMAConfig::subscribedChannel, 0u, 0u, 15u,
                           "Sampling channel to subscribe too (imaVersion 1)");
    // The qualified call avoids virtual dispatch, which would lead back to IMAConfig::ToString and
    // never end.
    f.BaseText([](const IMAConfig& r) { return r.SamplingConfig::ToString(); });
    f.TextOrder({"adoptInterval", "interval", "adoptValuesPerMessage", "valuesPerMessage",
                 "imaVersion", "samplingChannel", "subscribedChannel", text::kBaseText});
    // Below version 1 the channel keys stay out of the text. A version 0 block leaves
    // samplingChannel at 0xFF, which lies outside the 0-15 range declared above for parsing.
    f.WrittenWhen("samplingChannel", [](const IMAConfig& r) { return r.imaVersion > 0; });
    f.WrittenWhen("subscribedChannel", [](const IMAConfig& r) { return r.imaVersion > 0; });
    return f;
  }();
  return f;
}

const boost::program_options::options_description& IMAConfig::GetOptionDescription() {
  return Options().Description();
}

IMAConfig::IMAConfig(const uint8_t* data) {
  // Delegates to the reader constructor so that the version check and field decoding exist once;
  // an unsupported version throws from here too.
  ByteReader reader(data, GetLength(), "IMAConfig");
  *this = IMAConfig(reader);
}

IMAConfig::IMAConfig(ByteReader& reader) {
  const ByteReader block = TakeBlock(reader, GetLength(), "IMAConfig");
  ReadSampling(block);
  // Set before the version is looked at, since only version 1 replaces them. 0xFF is no possible
  // 4-bit channel number and so marks "none".
  samplingChannel = 0xFF;
  subscribedChannel = 0;
  const uint8_t b0 = block.PeekU8(0);
  // The top two bits can state 0-3, of which 2 and 3 are refused below. For example, 0x50 is
  // version 1 with adoptInterval set and adoptValuesPerMessage clear.
  imaVersion = b0 >> 6;
  if (imaVersion > 1) {
    VM_LOG(0, "Unsupported IMA configuration version: " << imaVersion << ", max=" << 1);
    throw std::runtime_error("Unsupported IMA configuration version");
  }
  adoptInterval = (b0 & 0x10) != 0;
  adoptValuesPerMessage = (b0 & 0x20) != 0;
  interval = block.PeekU16(4);
  valuesPerMessage = block.PeekU8(6);
  if (imaVersion > 0) {
    // One byte holds both channels: 0x52 gives samplingChannel 2 and subscribedChannel 5.
    samplingChannel = block.PeekU8(7) & 0x0F;
    subscribedChannel = static_cast<uint8_t>(block.PeekU8(7) >> 4);
  }
}

IMAConfig::IMAConfig(const std::wstring& text) : SamplingConfig(text) {
  Options().Parse(text, *this);
}

void IMAConfig::Encode(ByteWriter& out) const {
  // The block may start anywhere in the output, so its first byte's position is kept for the OR
  // below.
  const size_t start = out.Position();
  SamplingConfig::Encode(out);
  uint8_t b0 = static_cast<uint8_t>((imaVersion & 3) << 6);
  if (adoptInterval) b0 |= 0x10;
  if (adoptValuesPerMessage) b0 |= 0x20;
  // The base has already written its flags to byte 0; OR adds the version and adopt bits without
  // erasing them.
  out.OrU8(start, b0);
  out.U16(interval);
  out.U8(valuesPerMessage);
  // Version 0 writes a zero byte, so the 0xFF marker is not packed as channel 15.
  out.U8(imaVersion > 0
             ? static_cast<uint8_t>((samplingChannel & 0x0F) | ((subscribedChannel & 0x0F) << 4))
             : uint8_t{0});
}

std::wstring IMAConfig::ToString() const { return Options().Text(*this); }

std::wstring IMAConfig::ToSimpleString(uint16_t rate) const {
  return L"  IMA: " + SamplingConfig::ToSimpleString(rate) + L", IMA Interval: " +
         std::to_wstring(interval) + L" s, Values per Message: " +
         std::to_wstring(valuesPerMessage);
}

// The pair is keyed by samplingChannel, which is 0xFF when the block was read as version 0.
ChannelPair IMAConfig::GetChannel() const {
  Channel channel(16, valuesPerMessage, ConfigType::IMAConfig);
  channel.dataType = 1;
  // The cast makes the stream print a number; a uint8_t would be printed as a character.
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

}  // namespace velmora
