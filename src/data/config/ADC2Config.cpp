/*
 * Converts the second-generation analogue block between bytes, option text and objects. Each of
 * its three types has a static Options() table that serves both parsing and printing of text,
 * while the byte form is handled separately by the reader constructors and Encode. ADC2Config lets
 * its base read the generic header, then walks the descriptors: it peeks at a type byte and hands
 * the shared reader to the matching descriptor constructor, which moves it on. Encoding writes
 * header, groups and inputs, and stamps the length last. GetChannelMap joins the two lists through
 * samplingChannel.
 */
#include "data/config/ADC2Config.h"

#include "data/RecordText.h"

#include <algorithm>
#include <stdexcept>

#include "data/EncodeInto.h"
#include "data/Fields.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

// Group descriptor ------------------------------------------------------------

const text::RecordText<ADCGroupDescriptor>& ADCGroupDescriptor::Options() {
  using G = ADCGroupDescriptor;
  // Built on first use and kept until the program ends, so the reference handed out stays valid
  // for callers that hold on to it.
  static const text::RecordText<G> f = [] {
    text::RecordText<G> f("ADC2Config.group allowed options");
    f.Named(L"ADCGroup", "ADCGroupDescriptor exception: ", -1);
    // The field is an enum, so the option is declared as a plain number and cast when it is
    // stored.
    f.AddCustom(
        [](text::OptionSet& o) {
          o.Add<uint32_t>("type", 0u, "ADC Descriptor type, 0:group, 1:input");
        },
        [](const text::ParsedText& p, G& g) {
          g.type = static_cast<ADCDescriptorType>(p.Get<uint32_t>("type"));
        },
        nullptr);  // the type is not written
    f.Add<bool>("enableSampling", &G::enableSampling, true, "enable sampling");
    f.Add<bool>("enableTransmit", &G::enableTransmit, true, "enable transmission");
    f.Add<bool>("enableLogging", &G::enableLogging, false, "enable logging");
    f.Add<bool>("adoptMod", &G::adoptMod, false, "adopt modulus");
    f.Add<uint32_t>("mod", &G::mod, 1u, "modulus");
    f.Add<uint32_t>("samplingChannel", &G::samplingChannel, 0u, "Sampling channel to (re)use");
    f.Add<uint32_t>("wordSize", &G::wordSize, 0u, "Size of individual value");
    f.Add<uint32_t>("reserved", &G::reserved, 0u, "Reserved value");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& ADCGroupDescriptor::GetOptionDescription() {
  return Options().Description();
}

ADCGroupDescriptor::ADCGroupDescriptor(const uint8_t* data) {
  // The reader needs a name here: the constructor called next takes a non-const reference, which
  // cannot bind to a temporary.
  ByteReader in(data, kSize, "ADCGroupDescriptor");
  *this = ADCGroupDescriptor(in);
}

ADCGroupDescriptor::ADCGroupDescriptor(ByteReader& in) {
  // Asks for the whole descriptor up front, before the first field is assigned.
  in.Require(kSize);
  type = static_cast<ADCDescriptorType>(in.U8());
  // Four switches share one byte; a value of 0x03 turns sampling and transmission on and leaves
  // logging and adoptMod off. The upper four bits are ignored.
  const uint8_t flags = in.U8();
  enableSampling = (flags & 0x01) != 0;
  enableTransmit = (flags & 0x02) != 0;
  enableLogging = (flags & 0x04) != 0;
  adoptMod = (flags & 0x08) != 0;
  samplingChannel = in.U8();
  mod = in.U16();
  wordSize = in.U8();
  reserved = in.U16();
}

ADCGroupDescriptor::ADCGroupDescriptor(const std::wstring& text) { Options().Parse(text, *this); }

uint32_t ADCGroupDescriptor::GetBytes(uint8_t* out) const {
  return EncodeInto(*this, out, kSize, "ADCGroupDescriptor");
}

// Field order and widths must mirror the reader constructor: 1+1+1+2+1+2 bytes make up kSize,
// which the walk in ADC2Config relies on to find the next descriptor.
void ADCGroupDescriptor::Encode(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(type));
  out.U8(static_cast<uint8_t>((enableSampling ? 0x01 : 0) | (enableTransmit ? 0x02 : 0) |
                              (enableLogging ? 0x04 : 0) | (adoptMod ? 0x08 : 0)));
  out.U8(samplingChannel);
  out.U16(mod);
  out.U8(wordSize);
  out.U16(reserved);
}

std::wstring ADCGroupDescriptor::ToString() const { return Options().Text(*this); }

// The rate comes from the caller because a group holds only its modulus, not a rate of its own.
std::wstring ADCGroupDescriptor::ToSimpleString(uint16_t rate) const {
  return L"Enabled: " + utils::boolToYesNo(enableSampling) + L", Transmit Data: " +
         utils::boolToYesNo(enableTransmit) + L", Log to Flash: " +
         utils::boolToYesNo(enableLogging) + L", Sampling Rate: " +
         utils::sampleRateToString(rate, mod) + L" Hz";
}

// Input descriptor ------------------------------------------------------------

const text::RecordText<ADCInputDescriptor>& ADCInputDescriptor::Options() {
  using I = ADCInputDescriptor;
  static const text::RecordText<I> f = [] {
    text::RecordText<I> f("ADC2Config.input allowed options");
    f.Named(L"ADCInput", "ADCInputDescriptor exception: ", -1);
    f.AddCustom(
        [](text::OptionSet& o) {
          o.Add<uint32_t>("type", 1u, "ADC Descriptor type, 0:group, 1:input");
        },
        [](const text::ParsedText& p, I& i) {
          i.type = static_cast<ADCDescriptorType>(p.Get<uint32_t>("type"));
        },
        nullptr);
    f.Add<uint32_t>("samplingChannel", &I::samplingChannel, 0u, "Sampling channel to (re)use");
    f.Add<uint32_t>("channelPosition", &I::channelPosition, 0u,
                    "Position in channel, e.g. the axis number");
    f.Add<uint32_t>("inputADCIndex", &I::inputADCIndex, 0u, "Index of ADC input");
    f.Add<bool>("adoptOffset", &I::adoptOffset, false, "adopt offset");
    f.Add<bool>("adoptScale", &I::adoptScale, false, "adopt scale");
    f.Add<int32_t>("offset", &I::offset, 0, "offset for this input");
    f.Add<float>("scale", &I::scale, 1.0f, "scale for this input");
    f.Add<uint32_t>("mode", &I::mode, 0u,
                    "mode for this input, 0:single ended, 1:differential, 2:digital");
    f.Add<uint32_t>("reserved", &I::reserved, 0u, "Reserved value");
    // Puts the written fields in an order other than that of registration, with each adopt flag
    // just before the value it belongs to. "type" is absent because it has no writer.
    f.TextOrder({"samplingChannel", "channelPosition", "inputADCIndex", "adoptScale", "scale",
                 "adoptOffset", "offset", "mode", "reserved"});
    return f;
  }();
  return f;
}

const boost::program_options::options_description& ADCInputDescriptor::GetOptionDescription() {
  return Options().Description();
}

ADCInputDescriptor::ADCInputDescriptor(const uint8_t* data) {
  ByteReader in(data, kSize, "ADCInputDescriptor");
  *this = ADCInputDescriptor(in);
}

ADCInputDescriptor::ADCInputDescriptor(ByteReader& in) {
  in.Require(kSize);
  type = static_cast<ADCDescriptorType>(in.U8());
  in.Skip(1);  // the adopt flags are commands to the node, never read back
  samplingChannel = in.U8();
  channelPosition = in.U8();
  inputADCIndex = in.U8();
  offset = in.S24();
  // The raw value carries 11 fraction bits, so it is divided by 2048: 3072 becomes 1.5 and -2048
  // becomes -1.0.
  scale = utils::FixedPointToFloat(in.S24(), 11);
  mode = in.U16();
  reserved = in.U24();
}

ADCInputDescriptor::ADCInputDescriptor(const std::wstring& text) { Options().Parse(text, *this); }

uint32_t ADCInputDescriptor::GetBytes(uint8_t* out) const {
  return EncodeInto(*this, out, kSize, "ADCInputDescriptor");
}

void ADCInputDescriptor::Encode(ByteWriter& out) const {
  // Converted before the first byte goes out, so a refused scale leaves the writer as it was. A
  // scale of 1.5 becomes 3072.
  const int32_t fixedScale = utils::CheckedFloatToFixedPoint(scale, 11, "ADCInputDescriptor scale");
  out.U8(static_cast<uint8_t>(type));
  out.U8(static_cast<uint8_t>((adoptOffset ? 0x10 : 0) | (adoptScale ? 0x20 : 0)));
  out.U8(samplingChannel);
  out.U8(channelPosition);
  out.U8(inputADCIndex);
  out.S24(offset);
  out.S24(fixedScale);
  out.U16(static_cast<uint16_t>(mode));
  out.U24(reserved);
}

std::wstring ADCInputDescriptor::ToString() const { return Options().Text(*this); }

// Modes 0 and 1 have their own names and every other value reads as Digital. The result opens with
// a comma, so it reads as a continuation of preceding text.
std::wstring ADCInputDescriptor::ToSimpleString() const {
  const wchar_t* name = mode == 0   ? L"Normal single ended"
                        : mode == 1 ? L"Differential"
                                    : L"Digital";
  return std::wstring(L", Input Mode: ") + name;
}

// Block -----------------------------------------------------------------------

const text::RecordText<ADC2Config>& ADC2Config::Options() {
  using A = ADC2Config;
  static const text::RecordText<A> f = [] {
    text::RecordText<A> f("ADC2Config allowed options");
    f.Named(L"ADC2Config", "ADC2Config exception: ", -1);
    f.Base(GenericConfig::GetOptionDescription());
    // The qualified call is essential: a plain a.ToString() would dispatch to
    // ADC2Config::ToString, which uses this same table and would recurse without end.
    f.BaseText([](const A& a) { return a.GenericConfig::ToString(); });
    // Refused descriptor texts are each logged, then refuse the text together.
    f.AddNestedList<ADCGroupDescriptor>(
        "group", &A::groups, "Group descriptors, surround groups with \"quotes\"",
        [](const std::wstring& t) { return ADCGroupDescriptor(t); },
        text::RecordText<A>::LogAndSkip(0, "group descriptor "));
    f.AddNestedList<ADCInputDescriptor>(
        "input", &A::inputs, "Input descriptors, surround inputs with \"quotes\"",
        [](const std::wstring& t) { return ADCInputDescriptor(t); },
        text::RecordText<A>::LogAndSkip(0, "input descriptor "));
    f.RefuseSkipped();
    return f;
  }();
  return f;
}

const boost::program_options::options_description& ADC2Config::GetOptionDescription() {
  return Options().Description();
}

// The raw pointer carries no size, so the reader is bounded by the length taken from the block
// itself. A length of 0 or 1 still gives a reader of 2 bytes.
ADC2Config::ADC2Config(const uint8_t* data)
    : ADC2Config(
          ByteReader(data, std::max<uint32_t>(GenericConfig::GetLength(data), 2), "ADC2Config")) {}

ADC2Config::ADC2Config(const ByteReader& input) : GenericConfig(input) {
  // The base constructor has already filled configRevision. Checking it before the walk keeps a
  // block of another revision from being read with this descriptor layout.
  if (configRevision != 0) {
    VM_LOG(0, "Unsupported adc2 configuration version: " << static_cast<uint32_t>(configRevision)
                                                         << ", max=" << 0);
    throw std::runtime_error("Unsupported adc2 configuration version");
  }
  const uint32_t total = GetLength(input);
  // Bounded by both the stated length and the bytes at hand. If the block states 40 bytes but the
  // input holds 32, the reader covers 32, while the loop below still compares with 40 and so
  // notices the early end.
  ByteReader block(input.Data(), std::min<size_t>(total, input.Size()), "ADC2Config");
  // Positions count from the start of the block, header included, which is why they can be
  // compared with total directly.
  block.Seek(GetHeaderSize());
  while (block.Position() < total) {
    if (block.AtEnd()) {
      VM_LOG(0, "ADC2 block ends early: offset=" << block.Position() << ", totalLength=" << total);
      break;
    }
    // Only peeked at, because the descriptor constructor reads the type byte again as its first
    // field.
    const uint8_t type = block.PeekU8(block.Position());
    const uint32_t size = type == 0   ? ADCGroupDescriptor::kSize
                          : type == 1 ? ADCInputDescriptor::kSize
                                      : 0;
    // Size 0 marks an unknown type. Without a size there is no way to step over the descriptor and
    // find the next one, so the whole block is refused.
    if (size == 0) {
      VM_LOG(0, "Unknown ADC2 descriptor type=" << static_cast<uint32_t>(type));
      throw std::runtime_error("Unknown descriptor type for ADC2");
    }
    // Checked before construction so that a cut-off tail ends the walk instead of failing inside
    // the descriptor. With 10 bytes left, a group (8) is still read but an input (16) is not.
    if (block.Remaining() < size) {
      VM_LOG(0, "ADC2 descriptor does not fit: type=" << static_cast<uint32_t>(type)
                                                      << ", offset=" << block.Position()
                                                      << ", totalLength=" << total);
      break;
    }
    if (type == 0) {
      // Constructing from the shared reader moves it on by kSize; this is what makes the loop
      // advance.
      groups.emplace_back(block);
      VM_LOG(1, "adding group=" << groups.back().ToString());
    } else {
      inputs.emplace_back(block);
      VM_LOG(1, "adding input=" << inputs.back().ToString());
    }
  }
  VM_LOG(1, "#groups=" << groups.size() << ", #inputs=" << inputs.size());
}

// The text is read twice: the base constructor takes the generic fields from it, then this table
// is parsed into the complete object, filling groups and inputs.
ADC2Config::ADC2Config(const std::wstring& text) : GenericConfig(text) {
  Options().Parse(text, *this);
}

void ADC2Config::Encode(ByteWriter& out) const {
  VM_LOG(1, "#groups=" << groups.size() << ", #inputs=" << inputs.size());
  // The writer may already hold earlier records, so the length is measured from here and not from
  // the start of its buffer.
  const size_t start = out.Position();
  WriteHeader(out);
  // Groups go out before inputs, so a block that was read with the two kinds mixed is written back
  // in a different order, though the order within each kind is kept.
  for (const auto& g : groups) g.Encode(out);
  for (const auto& i : inputs) i.Encode(out);
  StampLength(out, start, "ADC2Config");
}

std::wstring ADC2Config::ToString() const { return Options().Text(*this); }

std::map<uint32_t, Channel> ADC2Config::GetChannelMap() const {
  std::map<uint32_t, Channel> map;
  for (size_t i = 0; i < groups.size(); ++i) {
    const ADCGroupDescriptor& g = groups[i];
    // Skipped groups still use up an index: if group 0 is not sampled and group 1 is, the channel
    // made for the latter carries index 1.
    if (!g.enableSampling) continue;
    // Counts the inputs that feed this group's channel. With inputs on channels 3, 3 and 4, a
    // group on channel 3 gets 2; a group without inputs still gets a channel, with count 0.
    const auto count = static_cast<uint8_t>(std::count_if(
        inputs.begin(), inputs.end(),
        [&](const ADCInputDescriptor& in) { return in.samplingChannel == g.samplingChannel; }));
    const Channel channel(g.wordSize, count, ConfigType::ADC2Config, 0, static_cast<uint8_t>(i), 0);
    VM_LOG(1, static_cast<uint32_t>(g.samplingChannel) << " => " << channel.ToString());
    map.insert_or_assign(g.samplingChannel, channel);
  }
  return map;
}

}  // namespace velmora
