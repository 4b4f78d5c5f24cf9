/*
 * Converts the 8-byte time-stamp block to and from RTCConfig and its text form. The SamplingConfig
 * base handles the shared flags first; the code here then adds its own bits to byte 0 and widens
 * mod from 16 to 32 bits. One option table, built on first use, serves parsing, text output and
 * the option description.
 */
#include "data/config/RTCConfig.h"

#include <stdexcept>

#include "data/RecordText.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

const text::RecordText<RTCConfig>& RTCConfig::Options() {
  static const text::RecordText<RTCConfig> f = [] {
    text::RecordText<RTCConfig> f("RTCConfig allowed options");
    f.Named(L"RTCConfig", "RTCConfig exception: ", -1);
    f.Base(SamplingConfig::GetOptionDescription());
    f.Add<bool>("externalTrigger", &RTCConfig::externalTrigger, false, "external trigger");
    f.AddChecked<uint32_t>("rtcVersion", &RTCConfig::rtcVersion, 0u, 0u, 8u,
                           "Version of the RTC configuration");
    f.AddChecked<uint32_t>("samplingChannel", &RTCConfig::samplingChannel, 0u, 0u, 255u,
                           "Sampling channel to use (rtcVersion 1)");
    // The qualified call bypasses virtual dispatch. A plain ToString() would come back to this
    // table and recurse.
    f.BaseText([](const RTCConfig& r) { return r.SamplingConfig::ToString(); });
    f.WrittenWhen("samplingChannel", [](const RTCConfig& r) { return r.rtcVersion > 0; });
    return f;
  }();
  return f;
}

const boost::program_options::options_description& RTCConfig::GetOptionDescription() {
  return Options().Description();
}

RTCConfig::RTCConfig(const uint8_t* data) {
  ByteReader reader(data, GetLength(), "RTCConfig");
  *this = RTCConfig(reader);
}

RTCConfig::RTCConfig(ByteReader& reader) {
  const ByteReader block = TakeBlock(reader, GetLength(), "RTCConfig");
  ReadSampling(block);
  // Stays 0xFF for a version 0 block, whose byte 6 is not read.
  samplingChannel = 0xFF;
  const uint8_t b0 = block.PeekU8(0);
  rtcVersion = b0 >> 6;
  if (rtcVersion > 1) {
    VM_LOG(0, "Unsupported RTC configuration version: " << rtcVersion << ", max=" << 1);
    throw std::runtime_error("Unsupported RTC configuration version");
  }
  externalTrigger = (b0 & 0x10) != 0;
  // Must follow ReadSampling, which takes bytes 2-3 as a 16-bit mod. For 100000 (0x000186A0) those
  // bytes hold just the high half, 1.
  mod = block.PeekU32(2);
  if (rtcVersion >= 1) {
    samplingChannel = block.PeekU8(6);
  }
}

RTCConfig::RTCConfig(const std::wstring& text) : SamplingConfig(text) {
  Options().Parse(text, *this);
}

void RTCConfig::Encode(ByteWriter& out) const {
  const size_t start = out.Position();
  SamplingConfig::Encode(out);  // the 16-bit mod is widened below
  uint8_t b0 = static_cast<uint8_t>((rtcVersion & 3) << 6);
  if (externalTrigger) b0 |= 0x10;
  // ORed in, since the base has already written bits 0-3: its 0x03 plus version 1 with
  // externalTrigger (0x50) gives 0x53.
  out.OrU8(start, b0);
  // The high half replaces the base's 16-bit mod, and the low half follows as bytes 4-5.
  out.PatchU16(start + 2, static_cast<uint16_t>(mod >> 16));
  out.U16(static_cast<uint16_t>(mod));
  out.U8(rtcVersion > 0 ? samplingChannel : uint8_t{0});
  out.U8(0);
}

std::wstring RTCConfig::ToString() const { return Options().Text(*this); }

std::wstring RTCConfig::ToSimpleString(uint16_t rate) const {
  return L"  RTC: Enabled: " + utils::boolToYesNo(enableSampling) + L", Transmit Data: " +
         utils::boolToYesNo(enableTransmit) + L", Log to Flash: " +
         utils::boolToYesNo(enableLogging) + L", Sampling Rate: " +
         utils::sampleRateToString(rate, mod) + L" Hz, External Triggered: " +
         utils::boolToYesNo(externalTrigger);
}

ChannelPair RTCConfig::GetChannel() const {
  Channel channel(32, 1, ConfigType::RTCConfig);
  channel.dataType = 1;
  // The cast logs a number; a uint8_t would stream as a character.
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

}  // namespace velmora
