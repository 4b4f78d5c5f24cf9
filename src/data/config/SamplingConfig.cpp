#include "data/config/SamplingConfig.h"

#include "data/RecordText.h"

#include "data/Utils.h"

namespace velmora {

const text::RecordText<SamplingConfig>& SamplingConfig::Options() {
  static const text::RecordText<SamplingConfig> f = [] {
    text::RecordText<SamplingConfig> f("SamplingConfig allowed options");
    f.Named(L"", "SamplingConfig exception: ", -1);
    f.Add<bool>("enableSampling", &SamplingConfig::enableSampling, true, "enable sampling");
    f.Add<bool>("enableTransmit", &SamplingConfig::enableTransmit, true, "enable transmission");
    f.Add<bool>("enableLogging", &SamplingConfig::enableLogging, false, "enable logging");
    f.Add<bool>("adoptMod", &SamplingConfig::adoptMod, false, "adopt modulus");
    f.Add<uint32_t>("mod", &SamplingConfig::mod, 1u, "modulus");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& SamplingConfig::GetOptionDescription() {
  return Options().Description();
}

SamplingConfig::SamplingConfig(const std::wstring& text) { Options().Parse(text, *this); }

void SamplingConfig::ReadSampling(const ByteReader& block, bool withMod) {
  const uint8_t flags = block.PeekU8(0);
  enableSampling = (flags & 0x01) != 0;
  enableTransmit = (flags & 0x02) != 0;
  enableLogging = (flags & 0x04) != 0;
  adoptMod = (flags & 0x08) != 0;
  if (withMod) {
    mod = block.PeekU16(2);
  }
}

void SamplingConfig::Encode(ByteWriter& out) const {
  uint8_t flags = 0;
  if (enableSampling) flags |= 0x01;
  if (enableTransmit) flags |= 0x02;
  if (enableLogging) flags |= 0x04;
  if (adoptMod) flags |= 0x08;
  out.U8(flags);
  out.U8(0);
  const ConfigType type = GetConfigType();
  if (type == ConfigType::HeartBeatConfig || type == ConfigType::TemperatureConfig) {
    return;
  }
  out.U16(static_cast<uint16_t>(mod));
}

std::wstring SamplingConfig::ToString() const { return Options().Text(*this); }

std::wstring SamplingConfig::ToSimpleString(uint16_t rate) const {
  return L"Enabled: " + utils::boolToYesNo(enableSampling) + L", Transmit Data: " +
         utils::boolToYesNo(enableTransmit) + L", Log to Flash: " +
         utils::boolToYesNo(enableLogging) + L", Sampling Rate: " +
         utils::sampleRateToString(rate, mod) + L" Hz";
}

}  // namespace velmora
