/*
 * Reads and writes the sampler part that sits inside a larger record, 5 bytes long or 7 when
 * adoptMod is set. The including record owns the bits and the byte left zero here. Text goes
 * through a table built on first use, and WriteSampler returns the length so that the caller knows
 * which form was written.
 */
#include "data/config/SamplerConfig.h"

#include "data/RecordText.h"

#include "data/Utils.h"

namespace velmora {

const text::RecordText<SamplerConfig>& SamplerConfig::Options() {
  using S = SamplerConfig;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("SamplerConfig allowed options");
    f.Named(L"", "SamplerConfig exception: ", -1);
    f.Add<uint32_t>("instanceMask", &S::instanceMask, 1u, "instance mask");
    f.Add<uint32_t>("samplingChannel", &S::samplingChannel, 255u, "sampling channel");
    f.Add<uint32_t>("wordSize", &S::wordSize, 16u, "word size");
    f.Add<bool>("enableSampling", &S::enableSampling, true, "enable sampling");
    f.Add<bool>("enableTransmit", &S::enableTransmit, true, "enable transmission");
    f.Add<bool>("enableLogging", &S::enableLogging, false, "enable logging");
    f.Add<bool>("adoptMod", &S::adoptMod, false, "adopt modulus");
    f.Add<uint32_t>("mod", &S::mod, 1u, "modulus");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& SamplerConfig::GetOptionDescription() {
  return Options().Description();
}

SamplerConfig::SamplerConfig(const ByteReader& record, size_t offset) {
  ReadSampler(record, offset);
}

// Works on a copy of the reader, so the caller's position does not move.
void SamplerConfig::ReadSampler(const ByteReader& record, size_t offset) {
  ByteReader r = record;
  r.Seek(offset);
  instanceMask = r.U8();
  samplingChannel = r.U8();
  const uint8_t flags = r.U8();
  enableSampling = (flags & 0x01) != 0;
  enableTransmit = (flags & 0x02) != 0;
  enableLogging = (flags & 0x04) != 0;
  adoptMod = (flags & 0x08) != 0;
  // Byte 3 belongs to the including record.
  r.Skip(1);
  // Stored as wordSize - 1 in the top five bits, which gives a range of 1-32: 0x78 >> 3 is 15, so
  // the word size is 16.
  wordSize = static_cast<uint8_t>((r.U8() >> 3) + 1);
  // Without adoptMod the two bytes are not part of the record. Reading them would consume whatever
  // follows the sampler part.
  mod = adoptMod ? r.U16() : 1u;
}

SamplerConfig::SamplerConfig(const std::wstring& text) { Options().Parse(text, *this); }

uint32_t SamplerConfig::WriteSampler(ByteWriter& out) const {
  out.U8(instanceMask);
  out.U8(samplingChannel);
  out.U8(FlagBits());
  out.U8(0);
  out.U8(static_cast<uint8_t>((wordSize - 1) << 3));
  if (!adoptMod) {
    return 5;
  }
  out.U16(static_cast<uint16_t>(mod));
  return 7;
}

// Leaves bits 4-7 zero for the including record's own flags.
uint8_t SamplerConfig::FlagBits() const {
  return static_cast<uint8_t>((enableSampling ? 0x01 : 0) | (enableTransmit ? 0x02 : 0) |
                              (enableLogging ? 0x04 : 0) | (adoptMod ? 0x08 : 0));
}

uint32_t SamplerConfig::GetBytes(uint8_t* out) const {
  // Room for the longer form, 5 bytes plus the 16-bit mod.
  ByteWriter writer(out, 7, "SamplerConfig");
  return WriteSampler(writer);
}

std::wstring SamplerConfig::ToString() const { return Options().Text(*this); }

std::wstring SamplerConfig::ToSimpleString(uint16_t rate) const {
  return L"Enabled: " + utils::boolToYesNo(enableSampling) + L", Transmit Data: " +
         utils::boolToYesNo(enableTransmit) + L", Log to Flash: " +
         utils::boolToYesNo(enableLogging) + L", Sampling Rate: " +
         utils::sampleRateToString(rate, mod) + L" Hz";
}

ChannelPair SamplerConfig::GetChannel() const { return {0xFFFFFFFFu, Channel()}; }

}  // namespace velmora
