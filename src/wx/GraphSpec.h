// The GUI's selector of one plotted value: which value of a node's samples a
// graph shows. Its text form ("Acceleration_0_0__", "Gyroscope_0_0_Norm_FFT")
// is its identity: maps keyed by graphs order by it and the settings store
// graphs under it.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

#include "dll/ChannelSelection.h"

class GraphSpec : public velmora::ChannelSpec {
public:
  // Disabled: every member 0.
  GraphSpec() = default;
  GraphSpec(velmora::ValueType valueType, uint32_t index, velmora::GroupFunction groupFunction,
            velmora::ValueFunction valueFunction);
  GraphSpec(velmora::ValueType valueType, uint32_t index, uint32_t channel,
            velmora::GroupFunction groupFunction, velmora::ValueFunction valueFunction);
  // From the text form; parsing never fails (see Parse).
  explicit GraphSpec(const wxString& text);
  explicit GraphSpec(const std::vector<wxString>& tokens);

  // A plain value: copies leave their source intact; a move takes the caches
  // along.
  GraphSpec(const GraphSpec&) = default;
  GraphSpec(GraphSpec&&) noexcept = default;
  GraphSpec& operator=(const GraphSpec&) = default;
  GraphSpec& operator=(GraphSpec&&) noexcept = default;

  // Fills the value members from tokens: type (a number or a type name, any
  // letter case), index (a number or x/y/z), channel, group function,
  // value function; tokens that match nothing leave their members 0.
  void Parse(const std::vector<wxString>& tokens);

  // Type name, index, channel, group function name and value function name,
  // joined by "_". Built once; an out-of-range function is logged then.
  wxString ToString() const;
  // The same five parts as a list.
  std::vector<wxString> GetTokens() const;

  bool IsDisabled() const { return valueType == velmora::ValueType::Disabled; }

  // Specs compare as their text forms do.
  bool operator<(const GraphSpec& other) const { return ToString() < other.ToString(); }
  bool operator==(const GraphSpec& other) const { return ToString() == other.ToString(); }
  bool operator!=(const GraphSpec& other) const { return !(*this == other); }

private:
  mutable wxString text_;
  mutable std::vector<wxString> tokens_;
  mutable bool textValid_ = false;
  mutable bool tokensValid_ = false;
};

// Whether a graph's values are whole numbers, so that its value axis shows
// whole-number ticks only: the plain GNSS values 6, 12 and 13 and the plain
// status value 5 (lost samples); never a norm, Euler angles or a spectrum.
bool HasIntegerValues(const GraphSpec& spec);

// Name of a value type ("Acceleration", "PDR"); empty for 13 and unknown values.
wxString GetGraphTypeName(uint32_t valueType);
// 1 "Norm", 2 "Euler"; empty otherwise.
wxString GetGroupFunctionName(uint32_t groupFunction);
// 1 "FFT"; empty otherwise.
wxString GetValueFunctionName(uint32_t valueFunction);
// Headings of the layout dialogs' graph choice, 0 "Acceleration" to 13
// "Custom"; empty otherwise.
wxString GetGraphGroupLabel(uint32_t group);

// The fixed display label of a text form ("Acceleration_0_0__" ->
// "Acceleration X (m/s²)"); empty when the form has none.
wxString FixedGraphLabel(const wxString& textForm);
// The label a spec gets before labels are made unique: its fixed label, else
// one made from its type, index and channel, else its text form.
wxString BaseGraphLabel(const GraphSpec& spec);
