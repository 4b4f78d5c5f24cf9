#include "data/config/RadioConfig.h"

#include <stdexcept>

#include "dll/DebugLog.h"

namespace velmora {

const boost::program_options::options_description& RadioConfig::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("RadioConfig allowed options");
    o.Add<bool>("highGain", false, "high gain (true), or not (false)");
    o.Add<bool>("listenAllSlots", false, "listen in all slots (true), or not (false)");
    o.Add<bool>("enableRadio", true, "enable the radio (true), or not (false) (only config v1)");
    o.Add<uint32_t>("radioConfigVersion", 1u, "RadioConfig version (0 or 1)");
    o.Add<uint32_t>("channel", 11u, "channel 11-26");
    o.Add<int32_t>("transmitPower", 10,
                   "transmit power 0-255 (config v0) or -128dBm-127dBm (config v1)");
    o.Add<uint32_t>("slotFrequency", 2000u, "slot frequency 1-65535");
    o.Add<uint32_t>("nSlots", 40u, "number of slots 1-255");
    o.Add<uint32_t>(
        "radioChip", 3u,
        "radio chip identifier (0=cc2430, 1=cc2530, 2=A7130, 3=A7131) (only config v1)");
    o.Add<uint32_t>("transmissionRate", 4000u, "transmission rate 1-65535 (only config v1)");
    return o;
  }();
  return options.Description();
}

uint32_t RadioConfig::GetLength(const uint8_t* data) { return GetLength(data[0]); }

RadioConfig::RadioConfig(const uint8_t* data) {
  ByteReader reader(data, GetLength(data), "RadioConfig");
  *this = RadioConfig(reader);
}

RadioConfig::RadioConfig(ByteReader& reader) {
  reader.Require(1);
  const ByteReader block =
      TakeBlock(reader, GetLength(reader.PeekU8(reader.Position())), "RadioConfig");
  const uint8_t b0 = block.PeekU8(0);
  enableRadio = true;
  radioChip = 3;
  transmissionRate = 4000;
  highGain = (b0 & 0x02) != 0;
  listenAllSlots = (b0 & 0x04) != 0;
  radioConfigVersion = b0 >> 6;
  if (radioConfigVersion > 1) {
    VM_LOG(0, "Unsupported radio configuration version: " << radioConfigVersion << ", max=" << 1);
    throw std::runtime_error("Unsupported radio configuration version");
  }
  transmitPower = block.PeekU8(1);
  transmitPowerDbm = static_cast<int8_t>(block.PeekU8(1));
  channel = block.PeekU8(2);
  slotFrequency = static_cast<uint16_t>(block.PeekU8(5) * 256 + block.PeekU8(3));
  nSlots = block.PeekU8(4);
  if (radioConfigVersion == 1) {
    enableRadio = (b0 & 0x08) != 0;
    radioChip = block.PeekU8(6) & 0x7F;
    transmissionRate = block.PeekU16(7);
  }
}

RadioConfig::RadioConfig(const std::wstring& text) {
  const auto p = text::ParseRecord(text, GetOptionDescription(), "RadioConfig exception: ", -1);
  highGain = p.Get<bool>("highGain");
  listenAllSlots = p.Get<bool>("listenAllSlots");
  radioConfigVersion = utils::checkRange(p.Get<uint32_t>("radioConfigVersion"), 0u, 3u);
  channel = static_cast<uint8_t>(utils::checkRange(p.Get<uint32_t>("channel"), 11u, 26u));
  if (radioConfigVersion == 0) {
    // Version 0 holds the power level 0-255; a negative text reads as its unsigned form.
    transmitPower = static_cast<uint8_t>(
        utils::checkRange(static_cast<uint32_t>(p.Get<int32_t>("transmitPower")), 0u, 255u));
  }
  enableRadio = p.Get<bool>("enableRadio");
  if (radioConfigVersion == 1) {
    transmitPowerDbm =
        static_cast<int8_t>(utils::checkRange(p.Get<int32_t>("transmitPower"), -128, 127));
  }
  radioChip = utils::checkRange(p.Get<uint32_t>("radioChip"), 0u, 127u);
  transmissionRate = static_cast<uint16_t>(p.Get<uint32_t>("transmissionRate"));
  slotFrequency = static_cast<uint16_t>(p.Get<uint32_t>("slotFrequency"));
  nSlots = static_cast<uint8_t>(utils::checkRange(p.Get<uint32_t>("nSlots"), 1u, 255u));
}

uint32_t RadioConfig::Write(ByteWriter& out) const {
  uint8_t b0 = static_cast<uint8_t>((radioConfigVersion & 3) << 6);
  if (highGain) b0 |= 0x02;
  if (listenAllSlots) b0 |= 0x04;
  if (enableRadio) b0 |= 0x08;
  out.U8(b0);
  out.U8(radioConfigVersion == 0 ? transmitPower : static_cast<uint8_t>(transmitPowerDbm));
  out.U8(channel);
  out.U8(static_cast<uint8_t>(slotFrequency));
  out.U8(nSlots);
  out.U8(static_cast<uint8_t>(slotFrequency >> 8));
  if (radioConfigVersion == 0) {
    return 6;
  }
  out.U8(static_cast<uint8_t>(radioChip & 0x7F));
  out.U16(transmissionRate);
  out.Zeros(3);
  return 12;
}

std::wstring RadioConfig::ToString() const {
  text::TextBuilder b(L"RadioConfig");
  b.Add("highGain", highGain).Add("listenAllSlots", listenAllSlots);
  b.Add("radioConfigVersion", radioConfigVersion).Add("channel", static_cast<uint32_t>(channel));
  if (radioConfigVersion == 0) {
    b.Add("transmitPower", static_cast<uint32_t>(transmitPower));
  } else {
    b.Add("transmitPower", static_cast<int32_t>(transmitPowerDbm));
  }
  b.Add("slotFrequency", static_cast<uint32_t>(slotFrequency));
  b.Add("nSlots", static_cast<uint32_t>(nSlots));
  if (radioConfigVersion != 0) {
    b.Add("enableRadio", enableRadio).Add("radioChip", radioChip);
    b.Add("transmissionRate", static_cast<uint32_t>(transmissionRate));
  }
  return b.Str();
}

std::wstring RadioConfig::ToSimpleString() const {
  return L"  Global: No. of Nodes: " + std::to_wstring(static_cast<uint32_t>(nSlots) - 1u) +
         L", Frequency Channel: " + std::to_wstring(channel);
}

}  // namespace velmora
