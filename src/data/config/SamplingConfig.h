#pragma once
// The sampling part that every sampling fixed-length block starts with: three
// enable flags, the modulus-adoption flag and the modulus (the divider of the
// node's global sampling rate).
//
//   byte 0 bits 0-3: enableSampling, enableTransmit, enableLogging, adoptMod
//   byte 1:          0 (the derived block's)
//   bytes 2-3:       mod, low 16 bits (absent in the 2-byte form of types 6, 7)

#include <string>
#include "data/TextFwd.h"

#include "data/config/AbstractConfig.h"

namespace velmora {
namespace detail {
template <class K>
class FixedLayout;
}  // namespace detail

class SamplingConfig : public LegacyConfig {
public:
  bool enableSampling = true;
  bool enableTransmit = true;
  bool enableLogging = false;
  bool adoptMod = false;
  uint32_t mod = 1;

  // Writes the sampling part (2 bytes for HeartBeatConfig and TemperatureConfig,
  // else 4) and returns its length.
  void Encode(ByteWriter& out) const override;
  // The sampling keys, without a class name.
  std::wstring ToString() const override;

protected:
  SamplingConfig() = default;
  explicit SamplingConfig(const std::wstring& text);

  // Reads the sampling part from a reader over the block (offsets from its
  // start); the 2-byte form (HeartBeatConfig, TemperatureConfig) has no mod.
  void ReadSampling(const ByteReader& block);
  // "Enabled: yes, Transmit Data: yes, Log to Flash: no, Sampling Rate: 50 Hz".
  std::wstring ToSimpleString(uint16_t rate) const;

  static const boost::program_options::options_description& GetOptionDescription();
  static const detail::FixedLayout<SamplingConfig>& Layout();
};

}  // namespace velmora
