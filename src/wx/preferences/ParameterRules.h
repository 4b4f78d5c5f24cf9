// The rules of the two parameter dialogs, apart from any window: which field
// of the settings record each control edits, what makes its text valid, its
// tool tip, and how a text becomes a number and back.
//
// A text is valid when it is not empty, converts as a whole to a finite
// floating-point number (leading white space allowed, nothing after it) and
// meets its row's rule. "inf" and "nan" convert but are not numbers a filter
// can use: they are invalid, as an overflow of the double range is.
#pragma once

#include <wx/string.h>

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "calc/pdr/PDR_API.h"
#include "dll/OrientationSettings.h"
#include "wx/common/XrcControl.h"

namespace parameter_rules {

enum class Rule {
  NonNegative,         // v >= 0
  Positive,            // v > 0
  UnitInterval,        // 0 <= v <= 1
  PositiveOrMinusOne,  // v > 0, or exactly -1 (the filter's "off")
  AnyNumber,
};

bool Holds(Rule rule, double value);

// The number of a text, or none when the text is not one (see above).
std::optional<double> ParseNumber(const wxString& text);
// As "%g" writes it: at most six significant digits.
wxString FormatNumber(double value);

// The five nested records of the orientation settings, the units its
// defaults buttons reset.
enum class Section { Madgwick, Valenti, Kalman, Vqf, Bias };

template <class Settings>
struct NumberRow {
  XrcControl control;
  double& (*field)(Settings&);
  Rule rule;
  const char* tooltip;
  Section section = Section::Madgwick;
};

template <class Settings>
struct SwitchRow {
  XrcControl control;
  bool& (*field)(Settings&);
  const char* tooltip;
  Section section = Section::Madgwick;
};

struct ButtonRow {
  XrcControl control;
  const char* tooltip;
};

// Orientation: the 34 numbers in the order they are checked (Madgwick,
// Valenti, Kalman, bias, VQF), the six switches, the seven buttons.
std::span<const NumberRow<velmora::OrientationSettings>> OrientationNumbers();
std::span<const SwitchRow<velmora::OrientationSettings>> OrientationSwitches();
std::span<const ButtonRow> OrientationButtons();
// The defaults button of a section.
XrcControl OrientationDefaultsButton(Section section);

// Dead reckoning: the ten numbers, the one switch, the three buttons.
std::span<const NumberRow<velmora::pdr::PDRSettings>> PdrNumbers();
const SwitchRow<velmora::pdr::PDRSettings>& PdrSwitch();
std::span<const ButtonRow> PdrButtons();

// The record after reading texts into it, with which of them were valid.
template <class Settings>
struct Reading {
  Settings settings;
  std::vector<bool> valid;  // one per number row
  bool AllValid() const;
};

// Reads `texts` (one per number row, in the rows' order) into `start`.
template <class Settings>
Reading<Settings> ReadNumbers(std::span<const NumberRow<Settings>> rows,
                              std::span<const wxString> texts, Settings start);

// The orientation record the pressed section's defaults button shows: the
// library defaults there, the applied record's sections elsewhere.
velmora::OrientationSettings WithSectionDefaults(const velmora::OrientationSettings& applied,
                                                 Section pressed);
// The applied record with the five nested records of `edited`; which
// algorithm runs, the compass, reset in rest and initial yaw stay.
velmora::OrientationSettings WithFilterRecords(const velmora::OrientationSettings& applied,
                                               const velmora::OrientationSettings& edited);

}  // namespace parameter_rules
