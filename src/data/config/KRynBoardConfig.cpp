/*
 * Converts the sensor boards of a K-Ryn node between packed bytes, option text and structs. Text
 * in both directions goes through one option table per record, while bytes are handled by hand in
 * a ByteReader constructor and an Encode that must mirror each other. Reading a block takes the
 * generic header first, then looks at each entry's type byte and passes the same reader to the
 * board or supply constructor; a board passes it on to its channels. The reader's position is the
 * state they share, so each must consume exactly its kSize bytes.
 */
#include "data/config/KRynBoardConfig.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "data/EncodeInto.h"
#include "data/EntryLog.h"
#include "data/RecordText.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

// Channel -------------------------------------------------------------------

namespace {
const text::RecordText<ChannelConfig>& boardChannelText() {
  using C = ChannelConfig;
  // Built on the first call and then shared by parsing, printing and the option description, so a
  // change here reaches all three. C++ guarantees that concurrent first calls still build it once.
  static const text::RecordText<C> f = [] {
    text::RecordText<C> f("ChannelConfig options");
    f.Named(L"ChannelConfig", "ChannelConfig exception: ", -1);
    f.Add<bool>("inputSelectEnable", &C::inputSelectEnable, false, "Input select enable");
    f.Add<bool>("resistiveFeedbackSelectEnable", &C::resistiveFeedbackSelectEnable, false,
                "Resistive feedback select enable");
    f.Add<bool>("capacitiveFeedbackSelectEnable", &C::capacitiveFeedbackSelectEnable, false,
                "Capacitive feedback select enable");
    f.Add<bool>("currentInjectEnable", &C::currentInjectEnable, false, "Current inject enable");
    f.Add<bool>("currentInjectPotEnable", &C::currentInjectPotEnable, false,
                "Current inject pot enable");
    f.Add<bool>("gainPotEnable", &C::gainPotEnable, false, "Gain pot enable");
    f.Add<uint32_t>("inputSelect", &C::inputSelect, 0u,
                    "Input select 0:straight, 1:Decoupled 240k, 2:Decoupled 24k, 3:2.4k");
    f.Add<uint32_t>("resistiveFeedback", &C::resistiveFeedback, 0u,
                    "Resistive feedback 0:24k, 1:1M, 2:10M, 3:100M");
    f.Add<uint32_t>("capacitiveFeedback", &C::capacitiveFeedback, 0u,
                    "Capacitive feedback 0:10p, 1:100p, 2:1n, 3:10n");
    f.Add<uint32_t>("amplifierGain", &C::amplifierGain, 0u, "Amplifier gain");
    f.Add<uint32_t>("injectCurrent", &C::injectCurrent, 0u, "Inject current");
    // The member initializer is 100, so a default-constructed channel and one parsed from text
    // without this option differ: 100 Hz against 0.
    f.Add<uint32_t>("lowPassCutoffFrequency", &C::lowPassCutoffFrequency, 0u,
                    "Low-pass cutoff frequency");
    f.TextOrder({"inputSelectEnable", "resistiveFeedbackSelectEnable",
                 "capacitiveFeedbackSelectEnable", "currentInjectEnable", "gainPotEnable",
                 "currentInjectPotEnable", "inputSelect", "resistiveFeedback", "capacitiveFeedback",
                 "amplifierGain", "injectCurrent", "lowPassCutoffFrequency"});
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description& ChannelConfig::GetOptionDescription() {
  return boardChannelText().Description();
}

ChannelConfig::ChannelConfig(const uint8_t* data) {
  ByteReader in(data, kSize, "ChannelConfig");
  *this = ChannelConfig(in);
}

ChannelConfig::ChannelConfig(ByteReader& in) {
  in.Require(kSize);
  const uint8_t switches = in.U8();
  inputSelectEnable = (switches & 0x01) != 0;
  resistiveFeedbackSelectEnable = (switches & 0x02) != 0;
  capacitiveFeedbackSelectEnable = (switches & 0x04) != 0;
  currentInjectEnable = (switches & 0x08) != 0;
  gainPotEnable = (switches & 0x10) != 0;
  currentInjectPotEnable = (switches & 0x20) != 0;
  // Three two-bit fields share this byte: 0x39 gives inputSelect 1, resistiveFeedback 2 and
  // capacitiveFeedback 3.
  const uint8_t selects = in.U8();
  inputSelect = selects & 0x03;
  resistiveFeedback = (selects >> 2) & 0x03;
  capacitiveFeedback = (selects >> 4) & 0x03;
  amplifierGain = in.U8();
  injectCurrent = in.U8();
  lowPassCutoffFrequency = in.U16();
}

ChannelConfig::ChannelConfig(const std::wstring& text) { boardChannelText().Parse(text, *this); }

uint32_t ChannelConfig::GetBytes(uint8_t* out) const {
  return EncodeInto(*this, out, kSize, "ChannelConfig");
}

void ChannelConfig::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(
      (inputSelectEnable ? 0x01 : 0) | (resistiveFeedbackSelectEnable ? 0x02 : 0) |
      (capacitiveFeedbackSelectEnable ? 0x04 : 0) | (currentInjectEnable ? 0x08 : 0) |
      (gainPotEnable ? 0x10 : 0) | (currentInjectPotEnable ? 0x20 : 0)));
  // The masks stop a large value from spilling into its neighbour: an inputSelect of 5 is written
  // as 1.
  out.U8(static_cast<uint8_t>((inputSelect & 0x03) | (resistiveFeedback & 0x03) << 2 |
                              (capacitiveFeedback & 0x03) << 4));
  out.U8(amplifierGain);
  out.U8(injectCurrent);
  out.U16(lowPassCutoffFrequency);
}

std::wstring ChannelConfig::ToString() const { return boardChannelText().Text(*this); }

// Names the mode from four switch flags, testing the combinations in order and returning at the
// first match. inputSelectEnable and gainPotEnable play no part in the result.
std::wstring ChannelConfig::ToSimpleString() const {
  const bool r = resistiveFeedbackSelectEnable;
  const bool c = capacitiveFeedbackSelectEnable;
  const bool i = currentInjectEnable;
  const bool p = currentInjectPotEnable;
  const uint32_t decade = amplifierGain >> 4;
  // 0x52 has decade 5 and digit 2, giving 20; 0x63 gives 300. A decade other than 5 or 6 counts as
  // 1, so 0x42 gives 2.
  const double baseGain = (amplifierGain & 0x0F) * (decade == 6 ? 100.0 : decade == 5 ? 10.0 : 1.0);
  // Multiplied into the gain in spite of its name. It departs from 1 just for input select 1, the
  // 240k decoupled input: 24k feedback gives 24k / 240k = 0.1, and 10M feedback gives 40. A base
  // gain of 20 thus becomes 2 or 800.
  double divider = 1.0;
  if (inputSelect == 1 && resistiveFeedback == 0) divider = 0.1;
  if (inputSelect == 1 && resistiveFeedback == 2) divider = 40.0;
  double scaledGain = baseGain * divider;
  // Drops the fraction from 1 upwards, so 1.5 becomes 1. Smaller gains are left alone because
  // truncation would turn 0.1 into 0.
  if (scaledGain >= 1.0) scaledGain = std::trunc(scaledGain);
  // The field counts tenths of a milliamp and the division is done on integers before the cast, so
  // 45 is shown as 4.
  const std::wstring current = text::FormatNumber(static_cast<double>(injectCurrent / 10));
  const std::wstring filter =
      L", Low Pass Filter: " + text::FormatNumber(lowPassCutoffFrequency) + L" Hz";

  if (r && !c && i && p) {
    return L", Mode: IEPE, Current Inject: " + current + L" mA, Coupling: AC, Gain: " +
           text::FormatNumber(scaledGain) + filter;
  }
  if (r && c && !i) {
    return L", Mode: Charge, <Unable to show settings>";
  }
  if (!c && !i) {
    return std::wstring(L", Mode: Voltage, Coupling: ") + (r ? L"AC" : L"DC") + L", Gain: " +
           text::FormatNumber(r ? scaledGain : baseGain) + filter;
  }
  // Differs from the IEPE case just in resistive feedback being off, which makes the coupling DC
  // and leaves the input factor out of the gain.
  if (!r && !c && i && p) {
    return L", Mode: Resistive, Current Inject: " + current + L", Coupling: DC, Gain: " +
           text::FormatNumber(baseGain) + filter;
  }
  // Reached by capacitive feedback alone, by capacitive feedback with current injection, and by
  // injection without its pot switch.
  return L", Mode: Custom";
}

// Board ---------------------------------------------------------------------

namespace {
const text::RecordText<IndustrialBoardNonDiff>& boardOptions() {
  using B = IndustrialBoardNonDiff;
  // boardType has no option, so a board built from text keeps its initial 0, the type the block
  // reader expects for this entry.
  static const text::RecordText<B> f = [] {
    text::RecordText<B> f("IndustrialBoardNonDiff allowed options");
    f.Named(L"IndustrialBoardNonDiff", "IndustrialBoardNonDiff exception: ", -1);
    f.Add<uint32_t>("stackPosition", &B::stackPosition, 0u, "Stack position");
    f.Add<uint32_t>("ibndRevision", &B::ibndRevision, 0u, "non-diff board config revision");
    // A board has four channels: texts beyond them cannot be placed and are
    // logged; a channel text that fails is logged and that channel keeps its
    // defaults.
    f.AddCustom(
        "channelConfig",
        [](text::OptionSet& o) {
          o.AddList("channelConfig",
                    "List of sensor configurations of specified type, surround its options with "
                    "\"quotes\"");
        },
        [](const text::ParsedText& p, B& board) {
          const std::vector<std::wstring> channels = p.List("channelConfig");
          // A channel's place in the text is its index. A text that fails still uses up its place,
          // so the ones after it do not move to another channel.
          for (size_t i = 0; i < channels.size(); ++i) {
            if (i >= board.channelConfig.size()) {
              VM_LOG_AT(p.Where(), 0,
                        "ChannelConfig beyond the board's "
                            << board.channelConfig.size() << " channels ignored: \""
                            << utils::textForLog(channels[i]) << "\"");
              continue;
            }
            try {
              // The assignment happens after the constructor has succeeded, so a throw leaves the
              // whole channel untouched, including its 100 Hz cutoff.
              board.channelConfig[i] = ChannelConfig(channels[i]);
            } catch (const std::exception& e) {
              LogSkippedEntry(0, "ChannelConfig descriptor ", e, channels[i], p.Where());
            }
          }
        },
        [](text::TextBuilder& b, const B& board) {
          // All four channels are written, defaults too, because a skipped one would shift the
          // rest to lower indexes when the text is read back.
          for (const ChannelConfig& channel : board.channelConfig)
            b.AddNested("channelConfig", channel.ToString());
        });
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description& IndustrialBoardNonDiff::GetOptionDescription() {
  return boardOptions().Description();
}

IndustrialBoardNonDiff::IndustrialBoardNonDiff(const uint8_t* data) {
  ByteReader in(data, kSize, "IndustrialBoardNonDiff");
  *this = IndustrialBoardNonDiff(in);
}

IndustrialBoardNonDiff::IndustrialBoardNonDiff(ByteReader& in) {
  in.Require(kSize);
  boardType = in.U8();
  // 0x25 splits into stack position 5 and revision 1, which is refused below.
  const uint8_t placement = in.U8();
  stackPosition = placement & 0x1F;
  ibndRevision = static_cast<uint8_t>(placement >> 5);
  if (ibndRevision != 0) {
    VM_LOG(0, "Unsupported non-differential industrial board revision: "
                  << static_cast<uint32_t>(ibndRevision) << ", max=" << 0);
    throw std::runtime_error("Unsupported non-differential industrial board revision");
  }
  // Each channel takes six bytes and leaves the reader at the next one: 2 + 4 * 6 = 26, the
  // board's kSize.
  for (ChannelConfig& channel : channelConfig) channel = ChannelConfig(in);
}

IndustrialBoardNonDiff::IndustrialBoardNonDiff(const std::wstring& text) {
  boardOptions().Parse(text, *this);
}

uint32_t IndustrialBoardNonDiff::GetBytes(uint8_t* out) const {
  return EncodeInto(*this, out, kSize, "IndustrialBoardNonDiff");
}

void IndustrialBoardNonDiff::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(boardType));
  out.U8(static_cast<uint8_t>((stackPosition & 0x1F) | (ibndRevision & 0x07) << 5));
  for (const ChannelConfig& channel : channelConfig) channel.Encode(out);
}

std::wstring IndustrialBoardNonDiff::ToString() const { return boardOptions().Text(*this); }

// IEPE supply -----------------------------------------------------------------

namespace {
const text::RecordText<IEPE_voltage>& iepeOptions() {
  using V = IEPE_voltage;
  static const text::RecordText<V> f = [] {
    text::RecordText<V> f("voltageIEPE allowed options");
    f.Named(L"IEPEVoltage", "IEPE_voltage exception: ", -1);
    f.Add<bool>("enable", &V::enable, false, "Enable IEPE voltage");
    f.Add<bool>("potEnable", &V::potEnable, false, "Enable pot for IEPE voltage");
    f.Add<uint32_t>("voltage", &V::voltage, 0u, "voltage");
    f.Add<uint32_t>("reserved", &V::reserved, 0u, "reserved");
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description& IEPE_voltage::GetOptionDescription() {
  return iepeOptions().Description();
}

IEPE_voltage::IEPE_voltage(const uint8_t* data) {
  ByteReader in(data, kSize, "IEPE_voltage");
  *this = IEPE_voltage(in);
}

IEPE_voltage::IEPE_voltage(ByteReader& in) {
  in.Require(kSize);
  boardType = in.U8();
  const uint8_t flags = in.U8();
  enable = (flags & 0x01) != 0;
  potEnable = (flags & 0x02) != 0;
  voltage = in.U8();
  // Kept and written back by Encode, unlike bits 2 to 7 of the flags byte, which are dropped.
  reserved = in.U8();
}

IEPE_voltage::IEPE_voltage(const std::wstring& text) { iepeOptions().Parse(text, *this); }

uint32_t IEPE_voltage::GetBytes(uint8_t* out) const {
  return EncodeInto(*this, out, kSize, "IEPE_voltage");
}

void IEPE_voltage::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(boardType));
  out.U8(static_cast<uint8_t>((enable ? 0x01 : 0) | (potEnable ? 0x02 : 0)));
  out.U8(voltage);
  out.U8(reserved);
}

std::wstring IEPE_voltage::ToString() const { return iepeOptions().Text(*this); }

std::wstring IEPE_voltage::ToSimpleString() const {
  // Shows whole volts: a stored 245 (24.5 V) appears as 24.
  return L"  IEPE Voltage: Enabled: " + utils::boolToYesNo(enable) + L", Voltage: " +
         text::FormatNumber(static_cast<uint32_t>(voltage / 10)) + L" V";
}

// Block -----------------------------------------------------------------------

const text::RecordText<KrynBoardConfig>& KrynBoardConfig::Options() {
  using K = KrynBoardConfig;
  static const text::RecordText<K> f = [] {
    text::RecordText<K> f("KrynBoardConfig allowed options");
    f.Named(L"KrynBoardConfig", "KrynBoardConfig exception: ", -1);
    f.Base(GenericConfig::GetOptionDescription());
    // The qualified call bypasses virtual dispatch. A plain k.ToString() would come back to
    // KrynBoardConfig::ToString and, through Options().Text, to this lambda without end.
    f.BaseText([](const K& k) { return k.GenericConfig::ToString(); });
    // Refused board and IEPE texts are each logged, then refuse the text
    // together. The IEPE supply is built even when absent (from the empty
    // text), and always written.
    f.AddNestedList<IndustrialBoardNonDiff>(
        "nonDiffBoard", &K::nonDiffBoard,
        "Add industrial sensor boards (non differential) (see below), surround its options "
        "with \"quotes\"",
        [](const std::wstring& t) { return IndustrialBoardNonDiff(t); },
        text::RecordText<K>::LogAndSkip(0, ""));
    f.AddNestedOnce<IEPE_voltage>(
        "voltageIEPE", &K::voltageIEPE,
        "Add IEPE voltage (see below), surround its options with \"quotes\"",
        [](const std::wstring& t) { return IEPE_voltage(t); },
        text::RecordText<K>::LogAndSkip(0, ""));
    f.RefuseSkipped();
    return f;
  }();
  return f;
}

const boost::program_options::options_description& KrynBoardConfig::GetOptionDescription() {
  return Options().Description();
}

// A stated length below 2 still gives a reader of two bytes. The data must hold as many bytes as
// its header states.
KrynBoardConfig::KrynBoardConfig(const uint8_t* data)
    : KrynBoardConfig(ByteReader(data, std::max<uint32_t>(GenericConfig::GetLength(data), 2),
                                 "KrynBoardConfig")) {}

KrynBoardConfig::KrynBoardConfig(const ByteReader& input) : GenericConfig(input) {
  if (configRevision != 0) {
    VM_LOG(0, "Unsupported KRynBoard configuration version: "
                  << static_cast<uint32_t>(configRevision) << ", max=" << 0);
    throw std::runtime_error("Unsupported KRynBoard configuration version");
  }
  const uint32_t total = GetLength(input);
  ByteReader block(input.Data(), std::min<size_t>(total, input.Size()), "KrynBoardConfig");
  block.Seek(GetHeaderSize());
  // Bounded by the stated length and not by the bytes at hand, so that an input cut off between
  // entries enters the loop once more and is logged.
  while (block.Position() < total) {
    if (block.AtEnd()) {
      VM_LOG(0, "KRyn block ends early: offset=" << block.Position() << ", totalLength=" << total);
      break;
    }
    // Peeks because the entry constructor reads the type byte itself and moves the reader on;
    // consuming it here would shift each field by one.
    const uint8_t type = block.PeekU8(block.Position());
    VM_LOG(1, "KRyn board type=" << static_cast<uint32_t>(type));
    // An unknown type has no known size, so the walk cannot step over it and gives up on the whole
    // block.
    if (type > 1) {
      VM_LOG(0, "Unknown KRyn board type=" << static_cast<uint32_t>(type));
      throw std::runtime_error("Unknown board type for KRyn");
    }
    const uint32_t size = type == 0 ? IndustrialBoardNonDiff::kSize : IEPE_voltage::kSize;
    // Tested before construction so that a cut-off entry ends the walk and the ones before it
    // stay: a board with 10 of its 26 bytes left is dropped.
    if (block.Remaining() < size) {
      VM_LOG(0, "KRyn board entry does not fit: type=" << static_cast<uint32_t>(type)
                                                       << ", offset=" << block.Position()
                                                       << ", totalLength=" << total);
      break;
    }
    if (type == 0) {
      nonDiffBoard.emplace_back(block);
    } else {
      voltageIEPE = IEPE_voltage(block);
    }
  }
}

KrynBoardConfig::KrynBoardConfig(const std::wstring& text) : GenericConfig(text) {
  // GenericConfig has already read the same text for its own options; the Base call in the table
  // lets this second pass know them too.
  Options().Parse(text, *this);
}

void KrynBoardConfig::Encode(ByteWriter& out) const {
  // The writer may already hold other data, so the block's start is remembered. The length is
  // known once the entries are out, which is why it is stamped last.
  const size_t start = out.Position();
  WriteHeader(out);
  for (const auto& board : nonDiffBoard) board.Encode(out);
  voltageIEPE.Encode(out);
  StampLength(out, start, "KrynBoardConfig");
}

std::wstring KrynBoardConfig::ToString() const { return Options().Text(*this); }

}  // namespace velmora
