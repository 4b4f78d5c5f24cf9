/*
 * Turns a graph selection into text and back. A text is split at underscores and read by Parse
 * into type, index, channel, group function and value function; ToString and GetTokens write the
 * same five fields and keep the result for later calls. The name functions serve both directions,
 * so changing a name changes how stored texts are read as well as how new ones are written.
 * Parsing never reports an error: what cannot be read leaves its field at the default, and an
 * unusable type ends up as Disabled.
 */
#include "wx/GraphSpec.h"

#include <array>

#include "dll/DebugLog.h"

namespace {

using velmora::GroupFunction;
using velmora::ValueFunction;
using velmora::ValueType;

// The type numbers a name may stand for when a text is parsed: every named
// type, dead reckoning included, so that stored dead-reckoning graphs keep
// their labels and axis limits.
constexpr std::array<uint32_t, 14> kGraphSpecNamedTypes = {0, 1, 2, 3,  4,  5,  6,
                                                           7, 8, 9, 10, 11, 12, 14};

// A whole-token base-10 integer (an optional sign, then digits), taken as
// the 32-bit member it fills.
bool GraphSpecNumber(const wxString& token, uint32_t& value) {
  // The characters are checked by hand so that only an optional sign and digits pass. An empty
  // token or a lone sign is refused, which lets Parse try the token as a name instead.
  if (token.empty()) return false;
  size_t start = (token[0] == '-' || token[0] == '+') ? 1 : 0;
  if (start == token.length()) return false;
  for (size_t i = start; i < token.length(); ++i) {
    if (token[i] < '0' || token[i] > '9') return false;
  }
  wxLongLong_t parsed = 0;
  // Fails when the number does not fit 64 bits. A number that does is cut to its low 32 bits, so
  // "-1" becomes 4294967295.
  if (!token.ToLongLong(&parsed, 10)) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

// Splits a text form at "_": empty pieces between underscores are tokens,
// trailing ones are not.
std::vector<wxString> GraphSpecTokens(const wxString& text) {
  // "Acceleration_0_0__FFT" gives five tokens, the fourth empty, and so keeps FFT in fifth place.
  // "Acceleration_0_0__" gives only three, since its empty end is dropped and those fields take
  // their defaults.
  std::vector<wxString> pieces;
  wxString piece;
  for (const wxUniChar c : text) {
    if (c == '_') {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  pieces.push_back(piece);
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  return pieces;
}

}  // namespace

GraphSpec::GraphSpec(ValueType valueType, uint32_t index, GroupFunction groupFunction,
                     ValueFunction valueFunction)
    : GraphSpec(valueType, index, 0, groupFunction, valueFunction) {}

GraphSpec::GraphSpec(ValueType valueType, uint32_t index, uint32_t channel,
                     GroupFunction groupFunction, ValueFunction valueFunction)
    : ChannelSpec(valueType, index, channel, groupFunction, valueFunction) {}

GraphSpec::GraphSpec(const wxString& text) { Parse(GraphSpecTokens(text)); }

GraphSpec::GraphSpec(const std::vector<wxString>& tokens) { Parse(tokens); }

// Reads the tokens from left to right, with p at the next unread one. A token that does not fit
// the current field is mostly left in place and tried for the next, so short forms work: in
// "Gyroscope_y_Norm" the channel is missing, stays 0, and Norm is taken as the group function.
// Tokens after the value function are ignored.
void GraphSpec::Parse(const std::vector<wxString>& tokens) {
  valueType = ValueType::Disabled;
  index = 0;
  channel = 0;
  groupFunction = GroupFunction::None;
  valueFunction = ValueFunction::None;
  // Both kept texts describe the old fields, so they are marked for rebuilding.
  textValid_ = false;
  tokensValid_ = false;
  if (tokens.empty()) return;

  size_t p = 0;
  uint32_t number = 0;
  // A number is taken as the type without checking that it has a name.
  if (GraphSpecNumber(tokens[0], number)) {
    valueType = static_cast<ValueType>(number);
    p = 1;
  } else {
    // Names are compared without regard to case. The list leaves out 13, whose name is empty and
    // would otherwise match an empty first token. With an unknown name p stays 0 and the type
    // stays Disabled.
    for (const uint32_t type : kGraphSpecNamedTypes) {
      if (tokens[0].IsSameAs(GetGraphTypeName(type), false)) {
        valueType = static_cast<ValueType>(type);
        p = 1;
        if (type == 0) return;  // "Disabled" leaves nothing else
        break;
      }
    }
  }
  // "Temperature" alone is accepted with index 0, while "Acceleration" alone becomes Disabled
  // because it does not say which axis.
  if (p == 1 && tokens.size() == 1) {
    // A bare type name selects a value only for the single-value types.
    if (valueType != ValueType::Temperature && valueType != ValueType::Pressure &&
        valueType != ValueType::IMA) {
      valueType = ValueType::Disabled;
    }
    return;
  }

  if (GraphSpecNumber(tokens[p], number)) {
    index = number;
    ++p;
  } else {
    // An axis letter stands for its position, so "Gyroscope_y" means index 1.
    static const std::array<const char*, 3> axes = {"x", "y", "z"};
    for (size_t axis = 0; axis < axes.size(); ++axis) {
      if (tokens[p].IsSameAs(axes[axis], false)) {
        index = static_cast<uint32_t>(axis);
        ++p;
        break;
      }
    }
  }
  // "Custom_3" ends here: the 3 was read as the index and no channel follows, so the spec is reset
  // to Disabled.
  if (p >= tokens.size()) {
    // A custom channel needs its channel number.
    if (valueType == ValueType::Custom) {
      valueType = ValueType::Disabled;
      index = 0;
    }
    return;
  }

  if (GraphSpecNumber(tokens[p], number)) {
    channel = number;
    ++p;
  }
  if (p >= tokens.size()) return;

  bool groupMatched = false;
  if (GraphSpecNumber(tokens[p], number)) {
    groupFunction = static_cast<GroupFunction>(number);
    groupMatched = true;
  } else {
    // The name of function 0 is empty, so an empty token matches None and is consumed. This is how
    // the gap in "Pressure_0_0__FFT" is passed over.
    for (uint32_t function = 0; function <= 2; ++function) {
      if (tokens[p].IsSameAs(GetGroupFunctionName(function), false)) {
        groupFunction = static_cast<GroupFunction>(function);
        groupMatched = true;
        break;
      }
    }
  }
  // An unmatched token is not consumed but tried as the value function, so "Pressure_0_0_FFT" also
  // yields the spectrum.
  if (groupMatched) {
    ++p;
    if (p >= tokens.size()) return;
  }

  if (GraphSpecNumber(tokens[p], number)) {
    valueFunction = static_cast<ValueFunction>(number);
  } else {
    for (uint32_t function = 0; function <= 1; ++function) {
      if (tokens[p].IsSameAs(GetValueFunctionName(function), false)) {
        valueFunction = static_cast<ValueFunction>(function);
        break;
      }
    }
  }
}

// Returns five tokens, empty function names included, unlike the splitter, which drops empty ones
// at the end. The list is built on the first call and reused until Parse clears the flag.
std::vector<wxString> GraphSpec::GetTokens() const {
  if (!tokensValid_) {
    const auto group = static_cast<uint32_t>(groupFunction);
    const auto value = static_cast<uint32_t>(valueFunction);
    tokens_ = {GetGraphTypeName(static_cast<uint32_t>(valueType)), wxString::Format("%u", index),
               wxString::Format("%u", channel), GetGroupFunctionName(group),
               GetValueFunctionName(value)};
    tokensValid_ = true;
  }
  return tokens_;
}

// Writes the form that Parse reads and FixedGraphLabel looks up. The separators stay even around
// empty names, so a plain temperature gives "Temperature_0_0__".
wxString GraphSpec::ToString() const {
  if (!textValid_) {
    const auto group = static_cast<uint32_t>(groupFunction);
    const auto value = static_cast<uint32_t>(valueFunction);
    // An out-of-range function has no name, so the text would look the same as for None; the log
    // entry, made when the text is built, is the only trace.
    if (group > 2) VM_LOG(0, "groupFunction out of range: " << group);
    if (value > 1) VM_LOG(0, "valueFunction out of range: " << value);
    text_ = GetGraphTypeName(static_cast<uint32_t>(valueType)) + "_" +
            wxString::Format("%u_%u_", index, channel) + GetGroupFunctionName(group) + "_" +
            GetValueFunctionName(value);
    textValid_ = true;
  }
  return text_;
}

// The position in the array is the type number, so the empty name at 13 has to stay to keep PDR at
// 14. Numbers beyond the end also give an empty name.
wxString GetGraphTypeName(uint32_t valueType) {
  static const std::array<const char*, 15> names = {"Disabled",    "Acceleration",
                                                    "Compass",     "Gyroscope",
                                                    "Temperature", "AccelerationHighG",
                                                    "Pressure",    "IMA",
                                                    "ADC",         "Quaternion",
                                                    "Status",      "GPS",
                                                    "Custom",      "",
                                                    "PDR"};
  return valueType < names.size() ? wxString(names[valueType]) : wxString();
}

// Empty stands for None as well as for an unknown number; Parse relies on the former.
wxString GetGroupFunctionName(uint32_t groupFunction) {
  if (groupFunction == 1) return "Norm";
  if (groupFunction == 2) return "Euler";
  return wxString();
}

wxString GetValueFunctionName(uint32_t valueFunction) {
  return valueFunction == 1 ? wxString("FFT") : wxString();
}

// Groups have a numbering of their own that must not be mixed with the type numbers: 2 is Compass
// in both, but 1 is Acceleration (High G) here and Acceleration as a type.
wxString GetGraphGroupLabel(uint32_t group) {
  static const std::array<const char*, 14> labels = {"Acceleration", "Acceleration (High G)",
                                                     "Compass",      "Gyroscope",
                                                     "Pressure",     "Temperature",
                                                     "ADC",          "IMA",
                                                     "Orientation",  "Status",
                                                     "GNSS",         "FFT",
                                                     "Norm",         "Custom"};
  return group < labels.size() ? wxString(labels[group]) : wxString();
}

// True for counts and flags: GPS satellites and the two valid flags, and the status value for lost
// samples. A spectrum or a group function over them no longer yields whole numbers, so only plain
// specs qualify.
bool HasIntegerValues(const GraphSpec& spec) {
  constexpr uint32_t kStatusLostSamples = 5;
  const bool plain =
      spec.valueFunction == ValueFunction::None && spec.groupFunction == GroupFunction::None;
  const bool gps =
      spec.valueType == ValueType::GPS && (spec.index == 6 || spec.index == 12 || spec.index == 13);
  const bool lost = spec.valueType == ValueType::Status && spec.index == kStatusLostSamples;
  return plain && (gps || lost);
}
