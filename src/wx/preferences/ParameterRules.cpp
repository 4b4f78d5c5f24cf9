/*
 * Ties each control of the two dialogs to a settings field and a tool tip, and each number also to
 * a validity rule, in constant tables that callers receive as spans or references. ReadNumbers
 * walks a number table beside the texts of its controls: ParseNumber converts a text, Holds tests
 * the number, and the row's accessor stores it in a copy of the settings. Texts and rows are
 * matched by index alone, so the caller must gather the texts in table order. Two further
 * functions merge nested orientation records, one to show a section's defaults and one to carry
 * edited filter values into the applied record.
 */
#include "wx/preferences/ParameterRules.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace parameter_rules {

namespace {

using velmora::OrientationSettings;
using velmora::pdr::PDRSettings;
using Madgwick = velmora::MadgwickAlgorithmSettings;
using Valenti = velmora::ValentiAlgorithmSettings;
using Kalman = velmora::KalmanAlgorithmSettings;
using Vqf = velmora::VQFAlgorithmSettings;
using Bias = velmora::BiasEstimationSettings;

// A field of one of the orientation settings' nested records.
template <auto Record, auto Field>
auto& Nested(OrientationSettings& settings) {
  // Both member pointers are template arguments, so each pair yields a plain function of its own,
  // whose address fits the row's field pointer without any captured state. The return type follows
  // the field: a double gives double& for a number row and a bool gives bool& for a switch row. A
  // field of another type, such as int, would not compile in either table.
  return (settings.*Record).*Field;
}

// The dead reckoning fields lie directly in their record, so one member pointer is enough to reach
// them.
template <auto Field>
auto& Direct(PDRSettings& settings) {
  return settings.*Field;
}

constexpr const char* kOrientation = "OrientationParameters";
// The notebook holds every page's controls; Apply and Close lie below it.
constexpr const char* kOrientationPages = "orientation_notebook";
// This dialog has no notebook, so its texts, switch and buttons all name the dialog itself as
// their object.
constexpr const char* kPdr = "PDRParameters";

// These three helpers fix the class name of a control, so a row states only the control's name and
// the object that holds it.
constexpr XrcControl Text(std::string_view name, const char* object) {
  return {name, "wxTextCtrl", object};
}
constexpr XrcControl Box(std::string_view name, const char* object) {
  return {name, "wxCheckBox", object};
}
constexpr XrcControl Button(std::string_view name, const char* object) {
  return {name, "wxButton", object};
}

// The gain of the accelerometer against the gyroscope: one text for both
// filters that have it.
constexpr const char* kAccelGainTip =
    "The influence of the accelerometer (higher) versus gyroscope (lower) (0 <= value <= 1).";

using ORow = NumberRow<OrientationSettings>;
// Row order is part of the contract: ReadNumbers pairs row i with text i and reports the outcome
// at valid[i], so moving a row also moves the text it expects. The order differs from that of
// Section, since the Bias rows stand before the Vqf rows here while Vqf comes before Bias in the
// enum. The section of a row must therefore be taken from the row and not worked out from its
// position.
const ORow kOrientationNumbers[] = {
    {Text("orientation_madgwick_gainbeta", kOrientationPages),
     &Nested<&OrientationSettings::madgwickSettings, &Madgwick::gainBeta>, Rule::UnitInterval,
     kAccelGainTip, Section::Madgwick},
    {Text("orientation_valenti_accel_gain", kOrientationPages),
     &Nested<&OrientationSettings::valentiSettings, &Valenti::accelGain>, Rule::UnitInterval,
     kAccelGainTip, Section::Valenti},
    {Text("orientation_valenti_compass_gain", kOrientationPages),
     &Nested<&OrientationSettings::valentiSettings, &Valenti::compassGain>, Rule::UnitInterval,
     "The influence of the compass (higher) versus gyroscope (lower) (0 <= value <= 1).",
     Section::Valenti},
    {Text("orientation_kalman_acc_noise", kOrientationPages),
     &Nested<&OrientationSettings::kalmanSettings, &Kalman::accNoise>, Rule::Positive,
     "Accelerometer noise.", Section::Kalman},
    {Text("orientation_kalman_comp_noise", kOrientationPages),
     &Nested<&OrientationSettings::kalmanSettings, &Kalman::compNoise>, Rule::Positive,
     "Compass noise.", Section::Kalman},
    {Text("orientation_kalman_gyro_noise", kOrientationPages),
     &Nested<&OrientationSettings::kalmanSettings, &Kalman::gyroNoise>, Rule::Positive,
     "Gyroscope noise", Section::Kalman},
    {Text("orientation_kalman_gyro_bias_noise", kOrientationPages),
     &Nested<&OrientationSettings::kalmanSettings, &Kalman::gyroBiasNoise>, Rule::Positive,
     "Gyroscope bias noise.", Section::Kalman},
    {Text("orientation_kalman_acc_mag", kOrientationPages),
     &Nested<&OrientationSettings::kalmanSettings, &Kalman::accMagnitudeThreshold>, Rule::Positive,
     "Accelerometer magnitude threshold for igoring accelerometer data.", Section::Kalman},
    {Text("orientation_bias_alpha", kOrientationPages),
     &Nested<&OrientationSettings::biasSettings, &Bias::biasAlpha>, Rule::UnitInterval,
     "Factor to configure how fast the gyroscope bias is updated (0 <= value <= 1).",
     Section::Bias},
    {Text("orientation_bias_gyro", kOrientationPages),
     &Nested<&OrientationSettings::biasSettings, &Bias::gyroThreshold>, Rule::Positive,
     "The gyroscope value (minus bias) has to be below this threshold for steady-state.",
     Section::Bias},
    {Text("orientation_bias_gyro_delta", kOrientationPages),
     &Nested<&OrientationSettings::biasSettings, &Bias::gyroDeltaThreshold>, Rule::Positive,
     "The difference with the previous gyroscope value should be less than the threshold for "
     "steady-state.",
     Section::Bias},
    {Text("orientation_bias_accel", kOrientationPages),
     &Nested<&OrientationSettings::biasSettings, &Bias::accelThreshold>, Rule::Positive,
     "The accelerometer magnitude minus the average magnitude has to be below the threshold for "
     "steady-state.",
     Section::Bias},
    {Text("orientation_vqf_acc_tau", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::tauAcc>, Rule::NonNegative,
     "Time constant for accelerometer low-pass filtering in seconds.", Section::Vqf},
    {Text("orientation_vqf_mag_tau", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::tauMag>, Rule::NonNegative,
     "Time constant for magnetometer update in seconds.", Section::Vqf},
    {Text("orientation_vqf_motion_bias_init_sigma", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::biasSigmaInit>, Rule::Positive,
     "Standard deviation of the initial bias estimation uncertainty (in degrees per second).",
     Section::Vqf},
    {Text("orientation_vqf_motion_bias_forget_time", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::biasForgettingTime>, Rule::Positive,
     "Time in which the bias estimation uncertainty increases from 0 °/s to 0.1 °/s (in "
     "seconds).",
     Section::Vqf},
    {Text("orientation_vqf_motion_bias_clip", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::biasClip>, Rule::Positive,
     "Maximum expected gyroscope bias (in degrees per second).", Section::Vqf},
    {Text("orientation_vqf_motion_bias_motion_sigma", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::biasSigmaMotion>, Rule::Positive,
     "Standard deviation of the converged bias estimation uncertainty during motion (in degrees "
     "per second).",
     Section::Vqf},
    {Text("orientation_vqf_motion_bias_vertical_forget_factor", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::biasVerticalForgettingFactor>, Rule::Positive,
     "Forgetting factor for unobservable bias in vertical direction during motion.", Section::Vqf},
    {Text("orientation_vqf_motion_bias_rest_sigma", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::biasSigmaRest>, Rule::Positive,
     "Standard deviation of the converged bias estimation uncertainty during rest (in degrees "
     "per second).",
     Section::Vqf},
    {Text("orientation_vqf_rest_bias_time_thr", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::restMinTh>, Rule::NonNegative,
     "Time threshold for rest detection (in seconds).", Section::Vqf},
    {Text("orientation_vqf_rest_bias_filter_tau", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::restFilterTau>, Rule::NonNegative,
     "Time constant for the low-pass filter used in rest detection (in seconds).", Section::Vqf},
    {Text("orientation_vqf_rest_bias_gyro_thr", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::restThGyr>, Rule::NonNegative,
     "Angular velocity threshold for rest detection (in °/s).", Section::Vqf},
    {Text("orientation_vqf_rest_bias_accel_thr", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::restThAcc>, Rule::NonNegative,
     "Acceleration threshold for rest detection (in m/s²).", Section::Vqf},
    {Text("orientation_vqf_mag_dist_current_tau", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magCurrentTau>, Rule::PositiveOrMinusOne,
     "Time constant for current norm/dip value in magnetic disturbance detection (in seconds).",
     Section::Vqf},
    {Text("orientation_vqf_mag_dist_ref_tau", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magRefTau>, Rule::AnyNumber,
     "Time constant for the adjustment of the magnetic field reference (in seconds).",
     Section::Vqf},
    {Text("orientation_vqf_mag_dist_norm_thr", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magNormTh>, Rule::UnitInterval,
     "Relative threshold for the magnetic field strength for magnetic disturbance detection.",
     Section::Vqf},
    {Text("orientation_vqf_mag_dist_dip_thr", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magDipTh>, Rule::NonNegative,
     "Threshold for the magnetic field dip angle for magnetic disturbance detection (in "
     "degrees).",
     Section::Vqf},
    {Text("orientation_vqf_mag_dist_new_time", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magNewTime>, Rule::NonNegative,
     "Duration after which to accept a different homogeneous magnetic field (in seconds).",
     Section::Vqf},
    {Text("orientation_vqf_mag_dist_first_time", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magNewFirstTime>, Rule::NonNegative,
     "Duration after which to accept a homogeneous magnetic field for the first time (in "
     "seconds).",
     Section::Vqf},
    {Text("orientation_vqf_mag_dist_min_gyro", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magNewMinGyr>, Rule::NonNegative,
     "Minimum angular velocity needed in order to count time for new magnetic field acceptance "
     "(in °/s).",
     Section::Vqf},
    {Text("orientation_vqf_mag_dist_undisturbed_time", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magMinUndisturbedTime>, Rule::NonNegative,
     "Minimum duration within thresholds after which to regard the field as undisturbed again "
     "(in seconds).",
     Section::Vqf},
    {Text("orientation_vqf_mag_dist_rejection_time", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magMaxRejectionTime>, Rule::NonNegative,
     "Maximum duration of full magnetic disturbance rejection (in seconds).", Section::Vqf},
    {Text("orientation_vqf_mag_dist_rejection_factor", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magRejectionFactor>, Rule::Positive,
     "Factor by which to slow the heading correction during long disturbed phases.", Section::Vqf},
};

using OSwitch = SwitchRow<OrientationSettings>;
// A switch row has no rule, because both states of a check box are valid. ReadNumbers does not
// handle these rows, so the bools have to be copied through the accessor separately. As the
// accessor returns a reference, one row serves both to show the field and to store it.
const OSwitch kOrientationSwitches[] = {
    {Box("orientation_valenti_adaptive_gain", kOrientationPages),
     &Nested<&OrientationSettings::valentiSettings, &Valenti::enableAdaptiveGain>,
     "Enable automatic accelerometer gain adjustment. The accelerometer gain is reduced when "
     "there is high acceleration.",
     Section::Valenti},
    {Box("orientation_kalman_adjust_rate", kOrientationPages),
     &Nested<&OrientationSettings::kalmanSettings, &Kalman::adjustToSamplingRate>,
     "Adjust the noise parameters to the sampling rate (provided values for 200Hz).",
     Section::Kalman},
    {Box("orientation_vqf_motion_bias_enable", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::motionBiasEstEnabled>,
     "Enables gyroscope bias estimation during motion phases.", Section::Vqf},
    {Box("orientation_vqf_rest_bias_enable", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::restBiasEstEnabled>,
     "Enables rest detection and gyroscope bias estimation during rest phases.", Section::Vqf},
    {Box("orientation_vqf_mag_dist_enable", kOrientationPages),
     &Nested<&OrientationSettings::vqfSettings, &Vqf::magDistRejectionEnabled>,
     "Enables magnetic disturbance detection and magnetic disturbance rejection.", Section::Vqf},
    {Box("orientation_bias_enable", kOrientationPages),
     &Nested<&OrientationSettings::biasSettings, &Bias::enableBiasEstimation>,
     "Enable gyroscope bias estimation when a node is in rest (steady-state).", Section::Bias},
};

// In the order of the sections, so a section's button is its index.
const ButtonRow kOrientationButtons[] = {
    {Button("orientation_madgwick_defaults", kOrientationPages),
     "Load the default Madgwick parameters."},
    {Button("orientation_valenti_defaults", kOrientationPages),
     "Load the default Valenti parameters."},
    {Button("orientation_kalman_defaults", kOrientationPages),
     "Load the default Kalman parameters."},
    {Button("orientation_vqf_defaults", kOrientationPages), "Load the default VQF parameters."},
    {Button("orientation_bias_defaults", kOrientationPages), "Load the default bias parameters."},
    {Button("orientation_button_apply", kOrientation), "Apply the parameters."},
    {Button("orientation_button_close", kOrientation), "Close the window and discard any changes."},
};

using PRow = NumberRow<PDRSettings>;
// These rows name no section and so keep the default Section::Madgwick of NumberRow, which means
// nothing for dead reckoning. The accessor type requires each field to be a double, the lost
// samples included, so a fraction such as 2.5 passes the rule there too.
const PRow kPdrNumbers[] = {
    {Text("pdr_threshold_low", kPdr), &Direct<&PDRSettings::threshLow>, Rule::NonNegative,
     "Magnitude threshold for valid step."},
    {Text("pdr_threshold_high", kPdr), &Direct<&PDRSettings::threshHigh>, Rule::NonNegative,
     "Magnitude threshold for begin of step."},
    {Text("pdr_lost_samples", kPdr), &Direct<&PDRSettings::maxLost>, Rule::NonNegative,
     "Reset step data if sample data has a gap."},
    {Text("pdr_time_stance", kPdr), &Direct<&PDRSettings::timeStance>, Rule::Positive,
     "Minimum stance time after swing."},
    {Text("pdr_time_lead", kPdr), &Direct<&PDRSettings::timeLead>, Rule::Positive,
     "Extra time added before swing start."},
    {Text("pdr_time_still", kPdr), &Direct<&PDRSettings::timeStill>, Rule::Positive,
     "Time for detecting still periods."},
    {Text("pdr_buffer_gravity", kPdr), &Direct<&PDRSettings::gravityBuffer>, Rule::Positive,
     "Buffer for determining average gravity."},
    {Text("pdr_buffer_pressure", kPdr), &Direct<&PDRSettings::pressureBuffer>, Rule::Positive,
     "Buffer for determining average pressure."},
    {Text("pdr_buffer_magnitude", kPdr), &Direct<&PDRSettings::magnitudeBuffer>, Rule::Positive,
     "Buffer for average magnitude used for step detection threshold."},
    {Text("pdr_buffer_compass", kPdr), &Direct<&PDRSettings::compassBuffer>, Rule::Positive,
     "Buffer for determining average magnetic field."},
};

// With a single switch there is one row instead of an array, and PdrSwitch returns a reference to
// it.
const SwitchRow<PDRSettings> kPdrSwitch{Box("pdr_pressure_altitude", kPdr),
                                        &Direct<&PDRSettings::usePressureAltitude>,
                                        "Use barometer pressure for height displacement and "
                                        "location."};

// The one defaults button stands for the whole record, as there are no sections here.
// OrientationDefaultsButton indexes only the orientation table, so its ordering rule does not
// extend to this one.
const ButtonRow kPdrButtons[] = {
    {Button("pdr_button_apply", kPdr), "Apply the parameters."},
    {Button("pdr_button_close", kPdr), "Close the window and discard any changes."},
    {Button("pdr_button_defaults", kPdr), "Load the default parameters."},
};

}  // namespace

// Zero passes NonNegative and UnitInterval but fails Positive, and UnitInterval also admits 1.
// Comparisons with NaN are false, so NaN would fail each rule except AnyNumber; ParseNumber turns
// it away before ReadNumbers asks.
bool Holds(Rule rule, double value) {
  switch (rule) {
    case Rule::NonNegative: return value >= 0;
    case Rule::Positive: return value > 0;
    case Rule::UnitInterval: return value >= 0 && value <= 1;
    // Exact comparison works because -1 has an exact double form: "-1" and "-1.0" pass, while
    // "-0.5" and "0" fail.
    case Rule::PositiveOrMinusOne: return value > 0 || value == -1;
    case Rule::AnyNumber: return true;
  }
  // Reached only when the rule is not one of the enumerators, for instance after a cast, and such
  // a rule accepts nothing. Without a default label a compiler can warn when a new enumerator has
  // no case.
  return false;
}

// The text "2e3" gives 2000 and " 5" gives 5, while "5 ", "5x" and a text of blanks give none. The
// result says nothing about the row's rule, which the caller tests with Holds.
std::optional<double> ParseNumber(const wxString& text) {
  // strtod in the locale "%g" writes with, so what FormatNumber wrote reads back.
  const std::string bytes = text.ToStdString();
  if (bytes.empty()) return std::nullopt;
  // strtod sets errno on a range error but does not clear it on success, so an ERANGE left by an
  // earlier call would otherwise be taken for this one's.
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(bytes.c_str(), &end);
  // When nothing converts, as with "abc", end stays at the start of the text. Otherwise it points
  // just past the last character used, so for "5x" it rests on the x and the text is refused, not
  // cut down to 5.
  if (end == bytes.c_str() || *end != '\0') return std::nullopt;
  // ERANGE can also report an underflow, so the size of the value is tested as well. "1e999" is
  // refused as an overflow, while "1e-999" goes on as zero or a tiny number and is left to the
  // row's rule.
  if (errno == ERANGE && std::abs(value) == HUGE_VAL) return std::nullopt;
  // A typed "inf" or "nan" converts in full and without ERANGE, so the two tests above let it
  // through.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Six digits can lose detail: 0.12345678 is written as 0.123457, and 1234567 as 1.23457e+06, which
// ParseNumber reads back as 1234570. A field that is shown and read again can therefore change
// slightly even when nobody edits its text.
wxString FormatNumber(double value) {
  // The longest results for finite values, such as "-1.23457e-308" with 13 characters, fit with
  // plenty of room, and snprintf gets the size, so it would cut a longer text instead of writing
  // past the end.
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return wxString(text);
}

// The spans refer to arrays with static storage, so they stay usable after the call and callers
// need no copy. The elements are const and cannot be changed through them.
std::span<const NumberRow<OrientationSettings>> OrientationNumbers() { return kOrientationNumbers; }
std::span<const SwitchRow<OrientationSettings>> OrientationSwitches() {
  return kOrientationSwitches;
}
std::span<const ButtonRow> OrientationButtons() { return kOrientationButtons; }

// Works only while the first five button rows stand in the order of the Section enumerators:
// Section::Vqf has the value 3 and picks "orientation_vqf_defaults". Indices 5 and 6 hold Apply
// and Close, so a sixth section without a row of its own placed before them would return the Apply
// button.
XrcControl OrientationDefaultsButton(Section section) {
  return kOrientationButtons[static_cast<size_t>(section)].control;
}

std::span<const NumberRow<PDRSettings>> PdrNumbers() { return kPdrNumbers; }
const SwitchRow<PDRSettings>& PdrSwitch() { return kPdrSwitch; }
std::span<const ButtonRow> PdrButtons() { return kPdrButtons; }

// An empty list counts as valid, since no entry is false; a reading made from no rows passes.
template <class Settings>
bool Reading<Settings>::AllValid() const {
  for (bool ok : valid)
    if (!ok) return false;
  return true;
}

// The start record is taken by value and becomes the result, so the caller's own record stays as
// it was. Fields without a number row, such as the switches, pass through unchanged. The loop goes
// on after a bad text, so one call reports each invalid control. With dead reckoning texts that
// begin "0.5", "-1", "3", valid begins true, false, true: threshLow becomes 0.5, threshHigh keeps
// its start value and maxLost becomes 3.
template <class Settings>
Reading<Settings> ReadNumbers(std::span<const NumberRow<Settings>> rows,
                              std::span<const wxString> texts, Settings start) {
  Reading<Settings> reading{std::move(start), {}};
  for (size_t i = 0; i < rows.size(); ++i) {
    // A row without a text counts as invalid and is not read past the end of the span; texts
    // beyond the last row are ignored.
    const std::optional<double> number =
        i < texts.size() ? ParseNumber(texts[i]) : std::optional<double>();
    // The test for a number comes first, because dereferencing an empty optional is undefined.
    const bool ok = number && Holds(rows[i].rule, *number);
    // Only an accepted number is stored, so a value that breaks its rule can be in the result only
    // if the start record brought it along.
    if (ok) rows[i].field(reading.settings) = *number;
    // Added for failed rows too, which keeps valid[i] in step with rows[i].
    reading.valid.push_back(ok);
  }
  return reading;
}

// The template bodies live in this source file, so other sources can link only to the
// instantiations listed here. A further settings type would need its own lines for both Reading
// and ReadNumbers.
template struct Reading<OrientationSettings>;
template struct Reading<PDRSettings>;
template Reading<OrientationSettings> ReadNumbers(std::span<const NumberRow<OrientationSettings>>,
                                                  std::span<const wxString>, OrientationSettings);
template Reading<PDRSettings> ReadNumbers(std::span<const NumberRow<PDRSettings>>,
                                          std::span<const wxString>, PDRSettings);

// Changes nothing in the applied record; the result is a copy meant for display. The other
// sections come from the applied record and not from the dialog's texts, so edits that were typed
// there but not applied are not part of it.
OrientationSettings WithSectionDefaults(const OrientationSettings& applied, Section pressed) {
  OrientationSettings shown = applied;
  // The defaults come from default construction of the record, so no default value is repeated
  // here and a change in the record's own defaults carries over.
  const OrientationSettings defaults;
  // The nested record is replaced as a whole, which resets its switches along with its numbers,
  // and any field that has no control.
  switch (pressed) {
    case Section::Madgwick: shown.madgwickSettings = defaults.madgwickSettings; break;
    case Section::Valenti: shown.valentiSettings = defaults.valentiSettings; break;
    case Section::Kalman: shown.kalmanSettings = defaults.kalmanSettings; break;
    case Section::Vqf: shown.vqfSettings = defaults.vqfSettings; break;
    case Section::Bias: shown.biasSettings = defaults.biasSettings; break;
  }
  return shown;
}

// Copies the nested records by name and ignores the other fields of the edited record, which may
// hold older choices. A new nested record in OrientationSettings needs a line here as well, or
// edits to it would be dropped without an error.
OrientationSettings WithFilterRecords(const OrientationSettings& applied,
                                      const OrientationSettings& edited) {
  OrientationSettings result = applied;
  result.madgwickSettings = edited.madgwickSettings;
  result.valentiSettings = edited.valentiSettings;
  result.kalmanSettings = edited.kalmanSettings;
  result.vqfSettings = edited.vqfSettings;
  result.biasSettings = edited.biasSettings;
  return result;
}

}  // namespace parameter_rules
