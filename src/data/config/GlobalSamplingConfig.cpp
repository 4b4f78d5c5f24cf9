/*
 * Converts a node's global sampling settings between three forms: the 10-byte block, the option
 * text and the struct's fields. Both byte constructors bound their input to one block and pass it
 * to Read, whose field order Encode mirrors, so a layout change has to be made in both. The text
 * constructor, ToString and the option help share the one declaration in Options, which keeps keys
 * and defaults in step. ToSimpleString is a separate one-way summary for display.
 */
#include "data/config/GlobalSamplingConfig.h"

#include "data/RecordText.h"

#include "data/Utils.h"

namespace velmora {

const text::RecordText<GlobalSamplingConfig>& GlobalSamplingConfig::Options() {
  using G = GlobalSamplingConfig;
  static const text::RecordText<G> f = [] {
    text::RecordText<G> f("GlobalSamplingConfig allowed options");
    f.Named(L"GlobalSamplingConfig", "GlobalSamplingConfig exception: ", -1);
    f.Add<bool>("globalEnable", &G::globalEnable, true, "globally enable sampling");
    f.Add<bool>("transmitEnable", &G::transmitEnable, true, "globally enable transmission");
    f.Add<bool>("zeroPackets", &G::zeroPackets, true, "insert zero packets");
    f.Add<uint32_t>("freq", &G::freq, 200u, "sampling frequency 1-65535");
    f.Add<uint32_t>("timerSource", &G::timerSource, 0u, "timer source index 0-1");
    f.Add<uint32_t>("triggerSource", &G::triggerSource, 0u, "trigger source index 0-1");
    // The value is parsed as 32 bits but stored in a uint8_t, so the upper bound of 255 keeps it
    // from being cut; the lower bound rules out a frame of zero messages.
    f.AddChecked<uint32_t>("frameSize", &G::frameSize, 4u, 1u, 255u,
                           "number of messages that are send in each frame");
    f.AddChecked<uint32_t>("transmitTypes", &G::transmitTypes, 1u, 0u, 255u,
                           "transmit medium bitmask, 1=Radio, 2=Serial, 4=Bluetooth");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& GlobalSamplingConfig::GetOptionDescription() {
  return Options().Description();
}

GlobalSamplingConfig::GlobalSamplingConfig(const uint8_t* data) {
  // No length is passed in, so the caller must guarantee 10 readable bytes at `data`.
  Read(ByteReader(data, GetLength(), "GlobalSamplingConfig"));
}

GlobalSamplingConfig::GlobalSamplingConfig(ByteReader& reader) {
  Read(TakeBlock(reader, GetLength(), "GlobalSamplingConfig"));
}

GlobalSamplingConfig::GlobalSamplingConfig(const std::wstring& text) {
  Options().Parse(text, *this);
}

void GlobalSamplingConfig::Read(const ByteReader& block) {
  // Works on a copy because reading moves the position and `block` is const.
  ByteReader r = block;
  const uint8_t b0 = r.U8();
  globalEnable = (b0 & 0x01) != 0;
  transmitEnable = (b0 & 0x02) != 0;
  zeroPackets = (b0 & 0x04) != 0;
  // Steps over reserved byte 1 so that freq is read from bytes 2-3.
  r.Skip(1);
  freq = r.U16();
  timerSource = r.U8();
  triggerSource = r.U8();
  frameSize = r.U8();
  transmitTypes = r.U8();
}

void GlobalSamplingConfig::Encode(ByteWriter& out) const {
  // Each flag has its own bit: globalEnable and zeroPackets without transmitEnable give 0x01 |
  // 0x04 = 0x05.
  uint8_t b0 = 0;
  if (globalEnable) b0 |= 0x01;
  if (transmitEnable) b0 |= 0x02;
  if (zeroPackets) b0 |= 0x04;
  out.U8(b0);
  out.U8(0);
  out.U16(freq);
  // Both sources are 32-bit in memory but have one byte each in the block, so only their low 8
  // bits are written.
  out.U8(static_cast<uint8_t>(timerSource));
  out.U8(static_cast<uint8_t>(triggerSource));
  out.U8(frameSize);
  out.U8(transmitTypes);
  out.Zeros(2);
}

std::wstring GlobalSamplingConfig::ToString() const { return Options().Text(*this); }

bool GlobalSamplingConfig::CheckTransmitType(uint8_t mask, TransmitType type) {
  // A mask may name several media: 5 holds Radio (1) and Bluetooth (4), so Serial (2) gives 5 & 2
  // = 0 and false.
  return (mask & static_cast<uint8_t>(type)) != 0;
}

bool GlobalSamplingConfig::CheckTransmitType(TransmitType type) const {
  return CheckTransmitType(transmitTypes, type);
}

std::wstring GlobalSamplingConfig::ToSimpleString() const {
  std::wstring media;
  if (transmitTypes & 0x01) media += L"Radio&";
  if (transmitTypes & 0x02) media += L"USB&";
  if (transmitTypes & 0x04) media += L"Bluetooth&";
  // Every name brings its own '&', so the last one is dropped: mask 5 gives "Radio&Bluetooth".
  // With no known bit set the text is empty, and pop_back on an empty string is undefined.
  if (!media.empty()) media.pop_back();
  return L"  Global: Transmit Data: " + utils::boolToYesNo(transmitEnable) + L", Sampling Rate: " +
         std::to_wstring(freq) + L" Hz, Sampling Mode: " +
         (triggerSource == 0 ? L"Synchronous" : L"Stand-alone") + L", Transmit Type: " + media;
}

}  // namespace velmora
