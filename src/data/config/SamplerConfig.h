#pragma once
// The sampler part of the descriptor-headed sampling records, right after
// their axis header: instances, sampling channel, word size, sampling flags
// and modulus.
//
//   byte 0: instanceMask   byte 1: samplingChannel
//   byte 2: bits 0-3 enableSampling, enableTransmit, enableLogging, adoptMod
//           (bits 4-7 the including record's)   byte 3: the including record's
//   byte 4: bits 7-3 wordSize - 1
//   bytes 5-6: mod, only when adoptMod is set

#include <cstdint>
#include <string>
#include "data/TextFwd.h"

#include "data/ByteCodec.h"
#include "data/config/ConfigChannel.h"

namespace velmora {

class SamplerConfig {
public:
  uint8_t instanceMask = 0;
  uint8_t samplingChannel = 255;
  uint8_t wordSize = 16;
  bool enableSampling = true;
  bool enableTransmit = true;
  bool enableLogging = false;
  bool adoptMod = false;
  uint32_t mod = 1;

  virtual ~SamplerConfig() = default;

  // The including record's channel; this part alone reports none (channel
  // 0xFFFFFFFF of type 255 with no values).
  virtual ChannelPair GetChannel() const;
  virtual double GetRangeFactor() const = 0;
  virtual uint32_t GetResolution() const = 0;
  virtual uint32_t GetMaxRate() const = 0;

  static const boost::program_options::options_description& GetOptionDescription();

protected:
  SamplerConfig() = default;
  // Reads the sampler part at `offset` of `record`.
  SamplerConfig(const ByteReader& record, size_t offset);
  // The including record's whole text; without instanceMask the mask is 1.
  explicit SamplerConfig(const std::wstring& text);
  SamplerConfig(const SamplerConfig&) = default;
  SamplerConfig& operator=(const SamplerConfig&) = default;

  // Reads the sampler part at `offset` of `record` (for constructors that
  // find the offset only after reading their header).
  void ReadSampler(const ByteReader& record, size_t offset);
  // Bits 0-3 of byte 2: the sampling flags.
  uint8_t FlagBits() const;
  // Writes the sampler part; returns its length, 5 or 7.
  uint32_t WriteSampler(ByteWriter& out) const;
  // The classic form into a buffer of at least 7 bytes.
  uint32_t GetBytes(uint8_t* out) const;
  // The sampler keys, without a class name.
  std::wstring ToString() const;
  std::wstring ToSimpleString(uint16_t rate) const;

  static const text::RecordText<SamplerConfig>& Options();
};

}  // namespace velmora
