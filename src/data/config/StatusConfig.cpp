/*
 * Converts the status block between its six wire bytes, its option text and the object, and
 * derives the decoder's channel from it. Both byte constructors end in the reader one, which
 * unpacks the flag byte and checks the version. Encode mirrors that constructor, so a moved bit
 * has to be changed in both. Parsing and printing text share one option table, built on first use.
 */
#include "data/config/StatusConfig.h"

#include "data/RecordText.h"

#include <stdexcept>

#include "data/StatusFactors.h"
#include "dll/DebugLog.h"

namespace velmora {

const text::RecordText<StatusConfig>& StatusConfig::Options() {
  using S = StatusConfig;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("StatusConfig allowed options");
    f.Named(L"StatusConfig", "StatusConfig exception: ", -1);
    f.Add<bool>("enableBattery", &S::enableBattery, true,
                "Automatically append battery status readings to the sensor data stream");
    f.Add<bool>("enablePowerInput", &S::enablePowerInput, true,
                "Automatically append power input status readings to the sensor data stream");
    f.Add<bool>("enableTemperature", &S::enableTemperature, true,
                "Automatically append temperature status readings to the sensor data stream");
    f.Add<bool>("enablePowerConsumption", &S::enablePowerConsumption, true,
                "Automatically append power consumption status readings to the sensor data stream");
    // The three numbers are default, minimum and maximum, as the help text of interval spells out
    // for 10, 1 and 60.
    f.AddChecked<uint32_t>("statusVersion", &S::statusVersion, 0u, 0u, 8u,
                           "Version of the status configuration");
    f.AddChecked<uint32_t>("samplingChannel", &S::samplingChannel, 3u, 0u, 127u,
                           "Sampling channel to use");
    f.AddChecked<uint32_t>("interval", &S::interval, 10u, 1u, 60u,
                           "Interval in seconds (default 10, min 1, max 60)");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& StatusConfig::GetOptionDescription() {
  return Options().Description();
}

StatusConfig::StatusConfig(const uint8_t* data) {
  // Only a pointer comes in, so the caller must supply at least GetLength() bytes.
  ByteReader reader(data, GetLength(), "StatusConfig");
  *this = StatusConfig(reader);
}

StatusConfig::StatusConfig(ByteReader& reader) {
  const ByteReader block = TakeBlock(reader, GetLength(), "StatusConfig");
  const uint8_t b0 = block.PeekU8(0);
  enableBattery = (b0 & 0x01) != 0;
  enablePowerInput = (b0 & 0x02) != 0;
  enableTemperature = (b0 & 0x04) != 0;
  enablePowerConsumption = (b0 & 0x08) != 0;
  statusVersion = static_cast<uint8_t>(b0 >> 5);
  // 0x40 is version 2 placed in bits 7-5, so one comparison refuses versions 2 to 7 whatever the
  // flags are: 0x3F passes as version 1, 0x40 throws.
  if (b0 >= 0x40) {
    VM_LOG(0, "Unsupported status configuration version: " << statusVersion << ", max=" << 1);
    throw std::runtime_error("Unsupported status configuration version");
  }
  samplingChannel = block.PeekU8(1);
  interval = block.PeekU16(2);
}

StatusConfig::StatusConfig(const std::wstring& text) { Options().Parse(text, *this); }

void StatusConfig::Encode(ByteWriter& out) const {
  // Bit 4 stays 0. Version 1 with all four flags set gives 0x20 | 0x0F = 0x2F.
  uint8_t b0 = static_cast<uint8_t>((statusVersion & 7) << 5);
  if (enableBattery) b0 |= 0x01;
  if (enablePowerInput) b0 |= 0x02;
  if (enableTemperature) b0 |= 0x04;
  if (enablePowerConsumption) b0 |= 0x08;
  out.U8(b0);
  out.U8(samplingChannel);
  out.U16(interval);
  // Fills the record up to the 6 bytes that GetLength() states and the constructors take.
  out.Zeros(2);
}

std::wstring StatusConfig::ToString() const { return Options().Text(*this); }

ChannelPair StatusConfig::GetChannel() const {
  Channel channel(0, 0, ConfigType::StatusConfig);
  // Only version 0 sets a fixed layout here; for other versions the channel keeps its constructed
  // layout and gets just the factors for that version.
  if (statusVersion == 0) {
    channel.wordSize = 8;
    channel.nValues = 3;
    channel.dataType = 1;
  }
  channel.conversionFactors = StatusFactors(statusVersion);
  VM_LOG(1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

}  // namespace velmora
