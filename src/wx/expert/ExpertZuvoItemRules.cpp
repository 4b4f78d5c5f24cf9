/*
 * Maps the items of a zuvoDAQ channel to dialog controls and back through one table,
 * ZuvoItemFields. Each row ties a control to one member of an item class and says how its value is
 * shown and read. ZuvoFieldShown takes a value from an item to a control state, and ReadZuvoField
 * takes the state back to a number or a refusal. WriteZuvoItems reads the controls of all kinds
 * present first and changes the items only if none was refused. Values travel as double between
 * these steps, whatever the member's type.
 */
#include "wx/expert/ExpertZuvoItemRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "data/config/ZuvoDAQChannelConfig.h"

using velmora::ZuvoDAQChannelConfig;
using velmora::ZuvoDAQDescriptorID;

namespace {

// The highest values of fields two, four, eight and sixteen bits wide. They serve as inclusive
// limits, not as masks.
constexpr uint32_t kZuvoItemsTwoBits = 3;
constexpr uint32_t kZuvoItemsFourBits = 15;
constexpr uint32_t kZuvoItemsByte = 255;
constexpr uint32_t kZuvoItemsWord = 65535;

// A field of one item class: read and written only through an item of that
// class, so an item whose kind byte and class disagree is left alone.
template <class Item, auto Member>
struct ZuvoItemsAccess {
  using Value = std::remove_cvref_t<decltype(std::declval<Item&>().*Member)>;

  // Empty when the item is of another class, so the caller can tell a mismatch from a stored zero.
  static std::optional<double> Get(const ZuvoDAQChannelConfig& item) {
    const auto* typed = dynamic_cast<const Item*>(&item);
    if (!typed) return std::nullopt;
    return static_cast<double>(typed->*Member);
  }
  // Returns false and changes nothing when the item is of another class.
  static bool Set(ZuvoDAQChannelConfig& item, double value) {
    auto* typed = dynamic_cast<Item*>(&item);
    if (!typed) return false;
    // Bool members are compared with zero instead of cast, so any nonzero value means true.
    if constexpr (std::is_same_v<Value, bool>) {
      typed->*Member = value != 0;
    } else {
      // Readings lie within the field (ReadZuvoField).
      typed->*Member = static_cast<Value>(value);
    }
    return true;
  }
};

// Builds one table row. The kind comes from a default-constructed item, so it cannot drift from
// the class named in the row. The highest value matters to Choice and Integer rows; the other
// forms ignore it.
template <class Item, auto Member>
ZuvoItemField ZuvoItemsRow(const char* control, ZuvoFieldForm form, uint32_t highest = 0) {
  return {Item().descrID,
          control,
          form,
          highest,
          &ZuvoItemsAccess<Item, Member>::Get,
          &ZuvoItemsAccess<Item, Member>::Set};
}

// Indexed by the numeric value of the kind, so the order must follow the ZuvoDAQDescriptorID
// values.
std::array<const wchar_t*, kZuvoItemKinds> ZuvoItemsLabels() {
  return {L"Input Stage",    L"SEHV Front End",
          L"DLV Front End",  L"DCA Front End",
          L"Hardware Gain",  L"Hardware Bias",
          L"Current Source", L"User Power",
          L"TEDS",           L"Auto-Rail",
          L"Wakeup Source",  L"Trigger Source",
          L"LED Behavior",   L"ADC"};
}

// "%g" in the C locale, whatever the program's locale.
wxString ZuvoItemsGeneralText(double value) {
  // Six significant digits fit easily, even with sign and exponent, as in "-1.23457e+308". They
  // also hide float noise: 0.1 kept as a 32-bit float widens to 0.100000001 and shows as "0.1".
  std::array<char, 32> text{};
  const auto [end, error] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6);
  if (error != std::errc()) return wxString();
  // to_chars writes no terminating zero, so the length has to come from the end pointer.
  return wxString(text.data(), static_cast<size_t>(end - text.data()));
}

// The text as narrow characters from its first non-blank; characters beyond
// ASCII end any number there.
std::string ZuvoItemsNarrow(const wxString& text) {
  std::string narrow;
  narrow.reserve(text.length());
  bool leading = true;
  for (const wxUniChar c : text) {
    const auto code = static_cast<uint32_t>(c.GetValue());
    // Only blanks and tabs before the first other character are dropped; a later one stays and
    // ends the number.
    if (leading && (code == ' ' || code == '\t')) continue;
    leading = false;
    narrow.push_back(code < 128 ? static_cast<char>(code) : '\x7f');
  }
  return narrow;
}

// Compares directly so that the result does not depend on the locale.
bool ZuvoItemsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<wxString> ZuvoItemLabel(ZuvoDAQDescriptorID kind) {
  // Guards the array access below, as a kind read from a node may lie outside the table.
  if (!velmora::IsKnownZuvoDAQKind(kind)) return std::nullopt;
  return wxString(ZuvoItemsLabels()[static_cast<size_t>(kind)]);
}

std::span<const ZuvoItemField> ZuvoItemFields() {
  using namespace velmora;
  using F = ZuvoFieldForm;
  // Built once and never changed, so pointers to its rows stay valid; WriteZuvoItems hands such
  // pointers out. A kind without a row here, such as TEDS, has a label but nothing to edit.
  static const std::array<ZuvoItemField, 31> fields{{
      ZuvoItemsRow<ZuvoDAQChannelConfigInputStage, &ZuvoDAQChannelConfigInputStage::selectACDC>(
          "sensor_settings_zuvo_channel_input_stage_acdc_coupling", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigInputStage,
                   &ZuvoDAQChannelConfigInputStage::activeFrontEndSelect>(
          "sensor_settings_zuvo_channel_input_stage_active_fontend", F::Integer, kZuvoItemsByte),
      ZuvoItemsRow<ZuvoDAQChannelConfigSEHVFrontEnd,
                   &ZuvoDAQChannelConfigSEHVFrontEnd::enable200InputImp>(
          "sensor_settings_zuvo_channel_sehv_front_end_200_imp", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigSEHVFrontEnd,
                   &ZuvoDAQChannelConfigSEHVFrontEnd::force1MInputImpOnAINP>(
          "sensor_settings_zuvo_channel_sehv_front_end_1m_imp", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigDLVFrontEnd,
                   &ZuvoDAQChannelConfigDLVFrontEnd::enable10mInputImp>(
          "sensor_settings_zuvo_channel_dlv_front_end_enable_10m_imp", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigDLVFrontEnd,
                   &ZuvoDAQChannelConfigDLVFrontEnd::disableDrivenGuard>(
          "sensor_settings_zuvo_channel_dlv_front_end_enable_driven_guard", F::InvertedCheck),
      ZuvoItemsRow<ZuvoDAQChannelConfigDLVFrontEnd,
                   &ZuvoDAQChannelConfigDLVFrontEnd::useSingleEndedMode>(
          "sensor_settings_zuvo_channel_dlv_front_end_enable_single_ended", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigDCAFrontEnd,
                   &ZuvoDAQChannelConfigDCAFrontEnd::useSingleEndedMode>(
          "sensor_settings_zuvo_channel_dca_front_end_enable_single_ended", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigDCAFrontEnd, &ZuvoDAQChannelConfigDCAFrontEnd::rangeSelect>(
          "sensor_settings_zuvo_channel_dca_front_end_range", F::Choice, kZuvoItemsTwoBits),
      ZuvoItemsRow<ZuvoDAQChannelConfigDCAFrontEnd,
                   &ZuvoDAQChannelConfigDCAFrontEnd::cornerFreqBinSelect>(
          "sensor_settings_zuvo_channel_dca_front_end_corner_freq", F::Choice, kZuvoItemsTwoBits),
      ZuvoItemsRow<ZuvoDAQChannelConfigHardwareGain, &ZuvoDAQChannelConfigHardwareGain::gain>(
          "sensor_settings_zuvo_channel_hardware_gain_gain", F::Integer, kZuvoItemsWord),
      ZuvoItemsRow<ZuvoDAQChannelConfigHardwareBias, &ZuvoDAQChannelConfigHardwareBias::bias>(
          "sensor_settings_zuvo_channel_hardware_bias_bias", F::Decimal),
      ZuvoItemsRow<ZuvoDAQChannelConfigCurrentSource,
                   &ZuvoDAQChannelConfigCurrentSource::enableCurrentSource>(
          "sensor_settings_zuvo_channel_current_source_enable", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigCurrentSource, &ZuvoDAQChannelConfigCurrentSource::current>(
          "sensor_settings_zuvo_channel_current_source_current", F::Decimal),
      ZuvoItemsRow<ZuvoDAQChannelConfigUserPower, &ZuvoDAQChannelConfigUserPower::enableUserPower>(
          "sensor_settings_zuvo_channel_user_power_enable", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigUserPower,
                   &ZuvoDAQChannelConfigUserPower::autoEnableUserPower>(
          "sensor_settings_zuvo_channel_user_power_auto_enable", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigUserPower,
                   &ZuvoDAQChannelConfigUserPower::userPowerDuringSleep>(
          "sensor_settings_zuvo_channel_user_power_on_sleep", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigAutoRail, &ZuvoDAQChannelConfigAutoRail::enableAutoRail>(
          "sensor_settings_zuvo_channel_auto_rail_enable_operation", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigAutoRail,
                   &ZuvoDAQChannelConfigAutoRail::enableAutoRailSignalFollower>(
          "sensor_settings_zuvo_channel_auto_rail_enable_signal_follower", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigAutoRail, &ZuvoDAQChannelConfigAutoRail::maxSignalAmplitude>(
          "sensor_settings_zuvo_channel_auto_rail_max_signal_amp", F::Decimal),
      ZuvoItemsRow<ZuvoDAQChannelConfigAutoRail,
                   &ZuvoDAQChannelConfigAutoRail::requiredSignalHeadroom>(
          "sensor_settings_zuvo_channel_auto_rail_signal_headroom", F::Decimal),
      ZuvoItemsRow<ZuvoDAQChannelConfigWakeupSource,
                   &ZuvoDAQChannelConfigWakeupSource::useAsWakeupSource>(
          "sensor_settings_zuvo_channel_wakeup_source_enable", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigWakeupSource,
                   &ZuvoDAQChannelConfigWakeupSource::eventChannel>(
          "sensor_settings_zuvo_channel_wakeup_source_event_channel", F::Integer, kZuvoItemsByte),
      ZuvoItemsRow<ZuvoDAQChannelConfigWakeupSource,
                   &ZuvoDAQChannelConfigWakeupSource::detectorMode>(
          "sensor_settings_zuvo_channel_wakeup_source_detector_mode", F::Choice,
          kZuvoItemsFourBits),
      ZuvoItemsRow<ZuvoDAQChannelConfigWakeupSource, &ZuvoDAQChannelConfigWakeupSource::wakeupMode>(
          "sensor_settings_zuvo_channel_wakeup_source_wakeup_mode", F::Choice, kZuvoItemsFourBits),
      ZuvoItemsRow<ZuvoDAQChannelConfigWakeupSource,
                   &ZuvoDAQChannelConfigWakeupSource::lowerThreshold>(
          "sensor_settings_zuvo_channel_wakeup_source_lower_threshold", F::Decimal),
      ZuvoItemsRow<ZuvoDAQChannelConfigWakeupSource,
                   &ZuvoDAQChannelConfigWakeupSource::higherThreshold>(
          "sensor_settings_zuvo_channel_wakeup_source_higher_threshold", F::Decimal),
      // The LED pattern itself is not the page's.
      ZuvoItemsRow<ZuvoDAQChannelConfigLedBehavior,
                   &ZuvoDAQChannelConfigLedBehavior::enableLedOverride>(
          "sensor_settings_zuvo_channel_led_override", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigADC, &ZuvoDAQChannelConfigADC::enableAdcOverride>(
          "sensor_settings_zuvo_channel_adc_override", F::Check),
      ZuvoItemsRow<ZuvoDAQChannelConfigADC, &ZuvoDAQChannelConfigADC::osrSelect>(
          "sensor_settings_zuvo_channel_adc_osr", F::Choice, kZuvoItemsTwoBits),
      ZuvoItemsRow<ZuvoDAQChannelConfigADC, &ZuvoDAQChannelConfigADC::filterSelect>(
          "sensor_settings_zuvo_channel_adc_filter", F::Choice, kZuvoItemsTwoBits),
  }};
  return fields;
}

ZuvoControlState ZuvoFieldShown(const ZuvoItemField& field, const ZuvoDAQChannelConfig& item) {
  ZuvoControlState state;
  // An item whose class does not fit the row is shown as if it held zero.
  const double value = field.get(item).value_or(0);
  switch (field.form) {
    case ZuvoFieldForm::Check: state.checked = value != 0; break;
    // The member says "disable" while the control says "enable": a stored false shows as checked.
    case ZuvoFieldForm::InvertedCheck: state.checked = value == 0; break;
    case ZuvoFieldForm::Choice:
      // A stored code above the limit selects nothing. ReadZuvoField takes -1 as no choice, so
      // such a code survives being shown and written back.
      state.selection = value <= field.highest ? static_cast<int>(value) : -1;
      break;
    case ZuvoFieldForm::Integer:
      state.text = wxString::Format("%u", static_cast<unsigned>(value));
      break;
    case ZuvoFieldForm::Decimal: state.text = ZuvoItemsGeneralText(value); break;
  }
  return state;
}

// Gives one of three results: a value to write, a refusal, or neither, which leaves the item as it
// is.
ZuvoFieldReading ReadZuvoField(const ZuvoItemField& field, const ZuvoControlState& state) {
  switch (field.form) {
    case ZuvoFieldForm::Check: return {state.checked ? 1.0 : 0.0};
    // Mirrors ZuvoFieldShown: checked is written as 0, so "disable" becomes false.
    case ZuvoFieldForm::InvertedCheck: return {state.checked ? 0.0 : 1.0};
    case ZuvoFieldForm::Choice:
      // Nothing chosen keeps the item's value; an item beyond the wire
      // field's codes would be cut on the way to the node.
      if (state.selection < 0) return {};
      if (static_cast<uint32_t>(state.selection) > field.highest) return {std::nullopt, true};
      return {static_cast<double>(state.selection)};
    case ZuvoFieldForm::Integer: {
      const auto value = LeadingDecimalInteger(state.text);
      // With a limit of 255, "255" and "12 dB" pass, the latter as 12, while "256", "-1" and an
      // empty text are refused. The parser saturates instead of wrapping, so a very long number is
      // refused too.
      if (!value || *value < 0 || *value > int64_t{field.highest}) return {std::nullopt, true};
      return {static_cast<double>(*value)};
    }
    case ZuvoFieldForm::Decimal: {
      // The item keeps a 32-bit float: a larger magnitude would reach the
      // node as infinity.
      const auto value = LeadingDecimalNumber(state.text);
      if (!value || std::abs(*value) > std::numeric_limits<float>::max())
        return {std::nullopt, true};
      return {*value};
    }
  }
  // Reached only if the form is none of the listed values; the field is then refused.
  return {std::nullopt, true};
}

// Reads an optional sign and the digits after it, and ignores what follows: " +42abc" gives 42.
// Without a digit right after the sign there is no number.
std::optional<int64_t> LeadingDecimalInteger(const wxString& text) {
  const std::string narrow = ZuvoItemsNarrow(text);
  size_t at = 0;
  bool negative = false;
  if (at < narrow.size() && (narrow[at] == '+' || narrow[at] == '-'))
    negative = narrow[at++] == '-';
  if (at >= narrow.size() || !ZuvoItemsDigit(narrow[at])) return std::nullopt;
  int64_t value = 0;
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max();
  for (; at < narrow.size() && ZuvoItemsDigit(narrow[at]); ++at) {
    const int digit = narrow[at] - '0';
    // Tests before multiplying, as signed overflow is undefined. Once the limit is reached, every
    // further digit keeps it there.
    value = value > (kLimit - digit) / 10 ? kLimit : value * 10 + digit;
  }
  // The negated limit still fits in 64 bits, so this cannot overflow.
  return negative ? -value : value;
}

// Finds the longest leading decimal number by hand, then has from_chars convert just that part:
// "1.5e3 mV" gives 1500. Words such as "inf" or "nan" have no leading digit and give nothing.
std::optional<double> LeadingDecimalNumber(const wxString& text) {
  std::string narrow = ZuvoItemsNarrow(text);
  size_t at = 0;
  const size_t start = at;
  if (at < narrow.size() && (narrow[at] == '+' || narrow[at] == '-')) ++at;
  // Counts digits on both sides of the point, so "5." and ".5" are numbers while "." and "-" are
  // not.
  size_t digits = 0;
  for (; at < narrow.size() && ZuvoItemsDigit(narrow[at]); ++at) ++digits;
  if (at < narrow.size() && narrow[at] == '.') {
    ++at;
    for (; at < narrow.size() && ZuvoItemsDigit(narrow[at]); ++at) ++digits;
  }
  if (digits == 0) return std::nullopt;
  // An exponent counts only with its digits ("1e" is 1).
  if (at < narrow.size() && (narrow[at] == 'e' || narrow[at] == 'E')) {
    // Looks ahead with a separate index; the main one moves on only when a digit follows, so "2e+"
    // ends after the 2.
    size_t exponent = at + 1;
    if (exponent < narrow.size() && (narrow[exponent] == '+' || narrow[exponent] == '-'))
      ++exponent;
    if (exponent < narrow.size() && ZuvoItemsDigit(narrow[exponent])) {
      at = exponent;
      while (at < narrow.size() && ZuvoItemsDigit(narrow[at])) ++at;
    }
  }
  std::string number = narrow.substr(start, at - start);
  // from_chars takes no plus sign.
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::general);
  // Rejects numbers beyond the range of a double, such as "1e400", and any text from_chars did not
  // consume whole.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Keeps the order of the items and skips empty pointers and unknown kinds, so a row's position can
// differ from its item's position in the channel.
std::vector<ZuvoItemRow> ZuvoItemRows(const ZuvoChannelItems& items) {
  std::vector<ZuvoItemRow> rows;
  for (const auto& item : items) {
    if (!item) continue;
    if (const auto label = ZuvoItemLabel(item->GetDescrID()))
      rows.push_back({*label, static_cast<int>(item->GetDescrID())});
  }
  return rows;
}

// Finds the row to select after the list is refilled: the first one with the kept label, otherwise
// the first row, and nothing for an empty list.
std::optional<size_t> ZuvoKeptRow(const std::vector<ZuvoItemRow>& rows, const wxString& kept) {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const ZuvoItemRow& row) { return row.label == kept; });
  if (found != rows.end()) return static_cast<size_t>(found - rows.begin());
  if (rows.empty()) return std::nullopt;
  return 0;
}

// Writes all values or none. A single refused field leaves every item untouched, and the result
// still lists which fields were accepted and which refused, so both can be marked.
ZuvoItemsReading WriteZuvoItems(
    const ZuvoChannelItems& items,
    const std::function<ZuvoControlState(const ZuvoItemField& field)>& control) {
  // Kinds present in the channel; controls of other kinds are neither read nor reported.
  std::set<ZuvoDAQDescriptorID> held;
  for (const auto& item : items) {
    if (item) held.insert(item->GetDescrID());
  }
  ZuvoItemsReading reading;
  std::vector<std::pair<const ZuvoItemField*, double>> values;
  for (const ZuvoItemField& field : ZuvoItemFields()) {
    if (!held.count(field.kind)) continue;
    const ZuvoFieldReading read = ReadZuvoField(field, control(field));
    (read.refused ? reading.refused : reading.accepted).push_back(&field);
    // A choice with nothing selected is accepted but has no value, so it adds nothing to write.
    if (read.value) values.emplace_back(&field, *read.value);
  }
  // Must stay ahead of the loop below, which changes the items in place.
  if (!reading.refused.empty()) return reading;
  for (const auto& item : items) {
    if (!item) continue;
    for (const auto& [field, value] : values) {
      // The kind decides which items get a value, so two items of the same kind both receive it.
      // The setter still checks the class and skips an item that does not fit.
      if (field->kind == item->GetDescrID()) field->set(*item, value);
    }
  }
  return reading;
}

wxString ZuvoCapabilityText(const std::wstring& capabilities) {
  wxString text(capabilities);
  // Starts a new line at each further option and drops the blank before it. An option at the very
  // start of the text has no blank in front and stays on the first line.
  text.Replace(" --channelCapability=", "\n--channelCapability=");
  return text;
}
