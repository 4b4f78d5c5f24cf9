/*
 * Describes the sampling part at the start of fixed-length blocks as one layout, and routes
 * reading, writing and text through it. Whether mod is present depends on the config type of the
 * derived object, so the same layout yields a 2-byte or a 4-byte part.
 */
#include "data/config/SamplingConfig.h"

#include "data/config/FixedLayout.h"

#include "data/Utils.h"

namespace velmora {

namespace {
// The 2-byte form of the heartbeat and temperature records carries no mod.
bool HasMod(const SamplingConfig& s) {
  // A virtual call: during construction it answers for the class whose constructor is running.
  // ReadSampling is therefore of use from a derived constructor, where the derived type is already
  // known.
  const ConfigType type = s.GetConfigType();
  return type != ConfigType::HeartBeatConfig && type != ConfigType::TemperatureConfig;
}
}  // namespace

const detail::FixedLayout<SamplingConfig>& SamplingConfig::Layout() {
  using K = SamplingConfig;
  using detail::Bit, detail::Whole;
  // The base length is 2, and mod adds bytes 2-3 when HasMod holds. With the default members byte
  // 0 is 0x03, sampling and transmit.
  static const auto layout =
      detail::FixedLayout<K>("SamplingConfig", L"", 2)
          .Flag("enableSampling", &K::enableSampling, Bit(0, 0), true, "enable sampling")
          .Flag("enableTransmit", &K::enableTransmit, Bit(0, 1), true, "enable transmission")
          .Flag("enableLogging", &K::enableLogging, Bit(0, 2), false, "enable logging")
          .Flag("adoptMod", &K::adoptMod, Bit(0, 3), false, "adopt modulus")
          .When(HasMod)
          .Unsigned<uint32_t>("mod", &K::mod, Whole(2, 2), 1u, "modulus");
  return layout;
}

const boost::program_options::options_description& SamplingConfig::GetOptionDescription() {
  return Layout().Description();
}

SamplingConfig::SamplingConfig(const std::wstring& text) { Layout().Parse(text, *this); }

void SamplingConfig::ReadSampling(const ByteReader& block) { Layout().Read(block, *this); }

void SamplingConfig::Encode(ByteWriter& out) const { Layout().Encode(*this, out, nullptr); }

std::wstring SamplingConfig::ToString() const { return Layout().ToString(*this); }

std::wstring SamplingConfig::ToSimpleString(uint16_t rate) const {
  return L"Enabled: " + utils::boolToYesNo(enableSampling) + L", Transmit Data: " +
         utils::boolToYesNo(enableTransmit) + L", Log to Flash: " +
         utils::boolToYesNo(enableLogging) + L", Sampling Rate: " +
         utils::sampleRateToString(rate, mod) + L" Hz";
}

}  // namespace velmora
