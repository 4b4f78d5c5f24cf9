/*
 * Converts a node's radio settings between a 6- or 12-byte block, text and members. The version in
 * the top two bits of byte 0 steers everything: the block length, the meaning of byte 1 and
 * whether the chip, rate and radio switch are present. Reading therefore looks at the first byte
 * before it takes the block, and the text steps look at the parsed version before they store the
 * power. Text input and output share one table built on first use.
 */
#include "data/config/RadioConfig.h"

#include "data/RecordText.h"

#include <stdexcept>

#include "dll/DebugLog.h"

namespace velmora {

namespace {

// True for any non-zero version, so a text with version 2 or 3 also gets these keys.
bool HasVersion1Keys(const RadioConfig& r) { return r.radioConfigVersion != 0; }

const text::RecordText<RadioConfig>& Text() {
  using R = RadioConfig;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("RadioConfig allowed options");
    f.Named(L"RadioConfig", "RadioConfig exception: ", -1);
    f.Add<bool>("highGain", &R::highGain, false, "high gain (true), or not (false)");
    f.Add<bool>("listenAllSlots", &R::listenAllSlots, false,
                "listen in all slots (true), or not (false)");
    f.Add<bool>("enableRadio", &R::enableRadio, true,
                "enable the radio (true), or not (false) (only config v1)");
    f.AddChecked<uint32_t>("radioConfigVersion", &R::radioConfigVersion, 1u, 0u, 3u,
                           "RadioConfig version (0 or 1)");
    f.AddChecked<uint32_t>("channel", &R::channel, 11u, 11u, 26u, "channel 11-26");
    // One key, two members: version 0 holds the power level 0-255 (a
    // negative text reads as its unsigned form), version 1 the level in dBm.
    // Versions 2 and 3 keep both as they are.
    f.AddCustom(
        "transmitPower",
        [](text::OptionSet& o) {
          o.Add<int32_t>("transmitPower", 10,
                         "transmit power 0-255 (config v0) or -128dBm-127dBm (config v1)");
        },
        [](const text::ParsedText& p, R& r) {
          // Depends on r.radioConfigVersion being set already, so that key has to stay registered
          // ahead of this one.
          const int32_t power = p.Get<int32_t>("transmitPower");
          if (r.radioConfigVersion == 0) {
            // The check runs on the unsigned form: -1 becomes 4294967295 and falls outside 0-255.
            r.transmitPower =
                static_cast<uint8_t>(utils::checkRange(static_cast<uint32_t>(power), 0u, 255u));
          } else if (r.radioConfigVersion == 1) {
            r.transmitPowerDbm = static_cast<int8_t>(utils::checkRange(power, -128, 127));
          }
        },
        [](text::TextBuilder& b, const R& r) {
          // Mirrors the parse step for versions 0 and 1; versions 2 and 3 are written from the dBm
          // member.
          if (r.radioConfigVersion == 0) {
            b.Add("transmitPower", static_cast<uint32_t>(r.transmitPower));
          } else {
            b.Add("transmitPower", static_cast<int32_t>(r.transmitPowerDbm));
          }
        });
    f.Add<uint32_t>("slotFrequency", &R::slotFrequency, 2000u, "slot frequency 1-65535");
    // The slot count is checked after the radio chip (the step at the end),
    // so a text with both out of range reports the chip.
    f.AddCustom(
        "nSlots",
        [](text::OptionSet& o) { o.Add<uint32_t>("nSlots", 40u, "number of slots 1-255"); },
        nullptr,
        [](text::TextBuilder& b, const R& r) { b.Add("nSlots", static_cast<uint32_t>(r.nSlots)); });
    f.AddChecked<uint32_t>(
        "radioChip", &R::radioChip, 3u, 0u, 127u,
        "radio chip identifier (0=cc2430, 1=cc2530, 2=A7130, 3=A7131) (only config v1)");
    f.Add<uint32_t>("transmissionRate", &R::transmissionRate, 4000u,
                    "transmission rate 1-65535 (only config v1)");
    // Adds no option of its own. It stores the nSlots value declared above, which has no parse
    // step there, and narrows it to 8 bits after the range check.
    f.AddCustom([](text::OptionSet&) {},
                [](const text::ParsedText& p, R& r) {
                  r.nSlots =
                      static_cast<uint8_t>(utils::checkRange(p.Get<uint32_t>("nSlots"), 1u, 255u));
                },
                nullptr);
    // Sets the written order apart from the registration order, which the parse steps above rely
    // on.
    f.TextOrder({"highGain", "listenAllSlots", "radioConfigVersion", "channel", "transmitPower",
                 "slotFrequency", "nSlots", "enableRadio", "radioChip", "transmissionRate"});
    f.WrittenWhen({"enableRadio", "radioChip", "transmissionRate"}, HasVersion1Keys);
    return f;
  }();
  return f;
}

}  // namespace

const boost::program_options::options_description& RadioConfig::GetOptionDescription() {
  return Text().Description();
}

// Reads data[0] without a length to check against, so the caller must supply at least one byte.
uint32_t RadioConfig::GetLength(const uint8_t* data) { return GetLength(data[0]); }

RadioConfig::RadioConfig(const uint8_t* data) {
  ByteReader reader(data, GetLength(data), "RadioConfig");
  *this = RadioConfig(reader);
}

RadioConfig::RadioConfig(ByteReader& reader) {
  // The first byte must exist before it can be peeked to choose the length. The peek uses the
  // reader's current position, as the block may lie inside a longer buffer.
  reader.Require(1);
  const ByteReader block =
      TakeBlock(reader, GetLength(reader.PeekU8(reader.Position())), "RadioConfig");
  const uint8_t b0 = block.PeekU8(0);
  // Version 0 has no room for these three, so they get fixed values that the version 1 branch
  // below replaces.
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
  // Both members take byte 1, whichever version applies: 0xF6 gives transmitPower 246 and
  // transmitPowerDbm -10.
  transmitPowerDbm = static_cast<int8_t>(block.PeekU8(1));
  channel = block.PeekU8(2);
  // The two halves are not adjacent, as nSlots sits between them in byte 4. For 2000 (0x07D0),
  // byte 3 is 208 and byte 5 is 7: 7 * 256 + 208 = 2000.
  slotFrequency = static_cast<uint16_t>(block.PeekU8(5) * 256 + block.PeekU8(3));
  nSlots = block.PeekU8(4);
  if (radioConfigVersion == 1) {
    enableRadio = (b0 & 0x08) != 0;
    radioChip = block.PeekU8(6) & 0x7F;
    transmissionRate = block.PeekU16(7);
  }
}

RadioConfig::RadioConfig(const std::wstring& text) { Text().Parse(text, *this); }

void RadioConfig::Encode(ByteWriter& out) const {
  uint8_t b0 = static_cast<uint8_t>((radioConfigVersion & 3) << 6);
  if (highGain) b0 |= 0x02;
  if (listenAllSlots) b0 |= 0x04;
  // Set in version 0 as well, where the byte constructor ignores bit 3 and keeps enableRadio true.
  if (enableRadio) b0 |= 0x08;
  out.U8(b0);
  out.U8(radioConfigVersion == 0 ? transmitPower : static_cast<uint8_t>(transmitPowerDbm));
  out.U8(channel);
  out.U8(static_cast<uint8_t>(slotFrequency));
  out.U8(nSlots);
  out.U8(static_cast<uint8_t>(slotFrequency >> 8));
  // Six bytes are out at this point. The version 1 tail adds 1 + 2 + 3 to reach the 12 that
  // GetLength derives from the first byte.
  if (radioConfigVersion == 0) {
    return;
  }
  out.U8(static_cast<uint8_t>(radioChip & 0x7F));
  out.U16(transmissionRate);
  out.Zeros(3);
}

std::wstring RadioConfig::ToString() const { return Text().Text(*this); }

std::wstring RadioConfig::ToSimpleString() const {
  // One slot is not counted as a node, so 40 slots show as 39.
  return L"  Global: No. of Nodes: " + std::to_wstring(static_cast<uint32_t>(nSlots) - 1u) +
         L", Frequency Channel: " + std::to_wstring(channel);
}

}  // namespace velmora
