/*
 * Implements what the one- to four-axis records have in common: their option table, their byte
 * form, their text and their channel. Everything that varies by kind comes from the table returned
 * by Kind::Layout(), whose member pointers let one loop serve all kinds. ReadAxes and Encode walk
 * the same sequence of header, sampler part, flags, axis values and sensitivity, and both number
 * the flag slots in axis order. Encode then adds the settings and stamps the length last, while
 * ReadAxes returns the position where the settings start.
 */
#include "data/config/AxisRecord.h"

#include <array>

#include "data/RecordText.h"
#include "data/config/AxisValues.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
// Size of the fixed arrays in ReadAxes and Encode; a layout with more axes would index past their
// end.
constexpr size_t kMaxAxes = 4;

// Flag slot `slot` of the two flag bytes: slots 0-1 are bits 6-7 of the
// first, slots 2 on bits 0 on of the second.
constexpr std::pair<size_t, uint8_t> flagSlot(size_t slot) {
  // Slot 1 is 0x80 in the first byte and slot 3 is 0x02 in the second.
  return slot < 2 ? std::pair<size_t, uint8_t>{0, static_cast<uint8_t>(0x40 << slot)}
                  : std::pair<size_t, uint8_t>{1, static_cast<uint8_t>(1 << (slot - 2))};
}
}  // namespace

template <class Kind>
const text::RecordText<Kind>& AxisRecord<Kind>::Options() {
  // Built once for each kind on first use. The order of the Add calls shapes the options, while
  // TextOrder at the end sets the order of the written text separately.
  static const text::RecordText<Kind> f = [] {
    const AxisLayout<Kind>& layout = Kind::Layout();
    const std::string name = layout.name;
    text::RecordText<Kind> f(name + " allowed options");
    f.Named(layout.textName, name + " exception: ", -1);
    f.Base(AxisConfig::GetOptionDescription());
    f.Base(SamplerConfig::GetOptionDescription());
    f.template Add<bool, bool>("adoptOffset", &Kind::adoptOffset, false, "adopt offset");
    f.template Add<bool, bool>("adoptScale", &Kind::adoptScale, false, "adopt scale");
    for (const auto& a : layout.axes) {
      // An axis without an enable member gets no option here, just as it gets no flag slot in the
      // bytes.
      if (a.enable != nullptr)
        f.template Add<bool, bool>(a.enableKey, a.enable, true, a.enableHelp);
    }
    f.template Add<bool, bool>("wakeupFromLowPower", &Kind::wakeupFromLowPower, false,
                               "enable wakeup from low power");
    for (const auto& a : layout.axes) {
      f.template Add<int32_t, int32_t>(a.offsetKey, a.offset, 0, a.offsetHelp);
    }
    for (const auto& a : layout.axes) {
      f.template Add<float, float>(a.scaleKey, a.scale, 1.0f, a.scaleHelp);
    }
    f.template Add<uint32_t, uint16_t>("sensitivity", &Kind::sensitivity, 1u, "sensitivity");
    const auto declare = [](text::OptionSet& o) {
      o.Add("specificSensorSettings", L"", "specificSensorSettings");
    };
    // All three cases declare the option, so text that carries it is accepted; they differ in what
    // is written back.
    switch (layout.settingsText) {
      case AxisSettingsText::Nested:
        f.AddCustom("specificSensorSettings", declare, nullptr,
                    [](text::TextBuilder& b, const Kind& r) {
                      if (r.specificSensorSettings) {
                        b.AddNested("specificSensorSettings", r.specificSensorSettings->ToString());
                      }
                    });
        break;
      case AxisSettingsText::PresenceOnly:
        f.AddCustom("specificSensorSettings", declare, nullptr,
                    [](text::TextBuilder& b, const Kind& r) {
                      // The kind has no settings of its own: only their presence is written.
                      if (r.specificSensorSettings) b.AddNested("specificSensorSettings", L"");
                    });
        break;
      case AxisSettingsText::Hidden: f.AddCustom(declare, nullptr, nullptr); break;
    }
    // The qualified calls bypass virtual dispatch. A plain r.ToString() would land in this class's
    // override, which uses this very table, and recurse without end.
    f.BaseText(
        [](const Kind& r) { return r.AxisConfig::ToString() + r.SamplerConfig::ToString(); });
    // The text lists the axes' flags first, then the scales before the offsets.
    std::vector<std::string_view> order{text::kBaseText};
    for (const auto& a : layout.axes) {
      if (a.enable != nullptr) order.push_back(a.enableKey);
    }
    order.push_back("wakeupFromLowPower");
    order.push_back("adoptScale");
    for (const auto& a : layout.axes) order.push_back(a.scaleKey);
    order.push_back("adoptOffset");
    for (const auto& a : layout.axes) order.push_back(a.offsetKey);
    order.push_back("sensitivity");
    if (layout.settingsText != AxisSettingsText::Hidden) order.push_back("specificSensorSettings");
    f.TextOrder(order);
    return f;
  }();
  return f;
}

template <class Kind>
const boost::program_options::options_description& AxisRecord<Kind>::GetOptionDescription() {
  return Options().Description();
}

template <class Kind>
uint32_t AxisRecord<Kind>::ReadAxes(const ByteReader& record) {
  const auto axes = Kind::Layout().axes;
  const size_t h = GetHeaderSize();
  // Has to run before adoptMod is tested below, since that flag belongs to the sampler part and
  // decides whether the part takes 5 or 7 bytes.
  ReadSampler(record, h);
  const uint8_t flags[] = {record.PeekU8(h + 2), record.PeekU8(h + 3)};
  const auto isSet = [&flags](size_t slot) {
    const auto [at, bit] = flagSlot(slot);
    return (flags[at] & bit) != 0;
  };
  Kind& self = Self();
  std::array<bool, kMaxAxes> enabled{};
  std::array<int32_t, kMaxAxes> offsets{};
  std::array<float, kMaxAxes> scales{};
  size_t slot = 0;
  for (size_t i = 0; i < axes.size(); ++i) {
    // The slot advances only for axes that have a flag. With three such axes they take slots 0 to
    // 2 and wakeupFromLowPower takes slot 3; with none, it takes slot 0.
    if (axes[i].enable != nullptr) self.*axes[i].enable = isSet(slot++);
    enabled[i] = axes[i].enable == nullptr || self.*axes[i].enable;
    scales[i] = 1.0f;
  }
  wakeupFromLowPower = isSet(slot);
  ByteReader r = record;
  // Skips header and sampler part: with a 3-byte header the values start at byte 8, or at byte 10
  // with adoptMod.
  r.Seek(h + (adoptMod ? 7 : 5));
  const size_t n = axes.size();
  // The presence bits and the enables decide which values the record holds, so both have to be
  // known by now. A resolution of 16 means two bytes per value.
  axis::ReadValues(r, (flags[0] & 0x10) != 0, (flags[0] & 0x20) != 0,
                   std::span<const bool>(enabled.data(), n), std::span(offsets.data(), n),
                   std::span(scales.data(), n), GetResolution() / 8);
  for (size_t i = 0; i < n; ++i) {
    self.*axes[i].offset = offsets[i];
    self.*axes[i].scale = scales[i];
  }
  // The reader stands right behind the axis values. The returned position counts from the start of
  // the record, header included.
  sensitivity = r.U16();
  return static_cast<uint32_t>(r.Position());
}

template <class Kind>
void AxisRecord<Kind>::Encode(ByteWriter& out) const {
  const AxisLayout<Kind>& layout = Kind::Layout();
  const auto axes = layout.axes;
  const Kind& self = Self();
  // The writer may already hold earlier data, so the flag positions and the length are taken
  // relative to this point.
  const size_t start = out.Position();
  const size_t h = WriteHeader(out);
  WriteSampler(out);
  // Reading accepts records without offsets or scales, but writing includes both, so such a record
  // can come back longer than it was.
  uint8_t flags[] = {0x30, 0};  // offsets and scales always present
  size_t slot = 0;
  const auto set = [&flags](size_t s) {
    const auto [at, bit] = flagSlot(s);
    flags[at] |= bit;
  };
  std::array<bool, kMaxAxes> enabled{};
  std::array<int32_t, kMaxAxes> offsets{};
  std::array<float, kMaxAxes> scales{};
  for (size_t i = 0; i < axes.size(); ++i) {
    enabled[i] = axes[i].enable == nullptr || self.*axes[i].enable;
    if (axes[i].enable != nullptr) {
      if (enabled[i]) set(slot);
      // Advances for a disabled axis too, so the flags after it keep their positions.
      ++slot;
    }
    offsets[i] = self.*axes[i].offset;
    scales[i] = self.*axes[i].scale;
  }
  if (wakeupFromLowPower) set(slot);
  // WriteSampler has already filled these two bytes with its own bits, so the flags are ORed in
  // rather than written over them.
  out.OrU8(start + h + 2, flags[0]);
  out.OrU8(start + h + 3, flags[1]);
  const size_t n = axes.size();
  axis::WriteValues(out, std::span<const bool>(enabled.data(), n),
                    std::span<const int32_t>(offsets.data(), n),
                    std::span<const float>(scales.data(), n), GetResolution() / 8, layout.name);
  out.U16(WireSensitivity());
  // Written before the length is stamped, so that the settings' bytes count towards it.
  if (layout.writesSettings && specificSensorSettings) {
    specificSensorSettings->EncodeInRecord(out, start);
  }
  // Has to stay last: it measures from start to the current position, and for header revision 0 it
  // appends the padding. It throws when the record is too long for its header.
  SetLength(out, start);
}

template <class Kind>
std::wstring AxisRecord<Kind>::ToString() const {
  const AxisLayout<Kind>& layout = Kind::Layout();
  // Kinds with textNameOf choose the opening class name by sensor id; the others use the fixed
  // name from the table.
  if (layout.textNameOf != nullptr) return Options().Text(Self(), layout.textNameOf(sensorID));
  return Options().Text(Self());
}

template <class Kind>
ChannelPair AxisRecord<Kind>::AxisChannel(uint8_t values, bool withFactors,
                                          std::source_location where) const {
  const AxisLayout<Kind>& layout = Kind::Layout();
  uint8_t disabled = 0;
  for (size_t i = 0; i < layout.axes.size(); ++i) {
    const bool Kind::*enable = layout.axes[i].enable;
    // Bit i stands for axis i, set when it is off: three axes with only the second disabled give
    // 2. An axis without an enable flag leaves its bit clear.
    if (enable != nullptr && !(Self().*enable)) disabled |= static_cast<uint8_t>(1u << i);
  }
  Channel channel(wordSize, values, layout.type, instanceMask, sensorID, disabled);
  // Every value gets the same factor, disabled axes included; values = 3 gives three equal
  // entries.
  if (withFactors) channel.conversionFactors.assign(values, GetRangeFactor());
  VM_LOG_AT(where, 1, static_cast<uint32_t>(samplingChannel) << " => " << channel.ToString());
  return {samplingChannel, channel};
}

// The member templates are defined in this source file, so other files link against these
// instantiations. A new kind needs its own line here and its full class definition included above.
template class AxisRecord<SingleAxisConfig>;
template class AxisRecord<DualAxisConfig>;
template class AxisRecord<TripleAxisConfig>;
template class AxisRecord<QuadAxisConfig>;

}  // namespace velmora
