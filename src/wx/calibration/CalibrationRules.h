// The calibration dialog's rules without the window: the defaults of its
// settings, the checks of its seven inputs with their messages in check
// order, the record a run hands the library, the rating and texts of a
// result's six values, and the three lines of the calibration plot.
//
// Window-free (wxBase only); no state of its own.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <vector>

#include "dll/CalibrationSettings.h"
#include "wx/GraphSpec.h"

class VelmoraStudioConfig;

// The defaults of the calibration settings keys and of the load-defaults
// button: a record of no file, read in bursts of 100 samples.
const velmora::CalibrationSettings& CalibrationDefaults();

namespace calibration_rules {

// The library reads a log in bursts of this many samples.
inline constexpr uint32_t kMaxBurst = 100;

// How a field or a result value is marked: the default colour, orange (a
// warning, the value is still used) or red (refused or unusable).
enum class Mark { Default, Warning, Error };

// The six number boxes, in the order they are checked.
enum Field : unsigned {
  kAccelThreshold,
  kCompassThreshold,
  kGyroThreshold,
  kAccelTarget,
  kCompassTarget,
  kGyroTarget,
  kFieldCount
};
using FieldTexts = std::array<wxString, kFieldCount>;
using FieldValues = std::array<double, kFieldCount>;

// The outcome of checking a run's inputs. `errors` holds one line per
// failed check, the missing file first, each ending in a line break; empty
// when every check passed. A CSV log (also compressed) passes with `csv`
// set: the run goes on behind a warning.
struct InputCheck {
  Mark file = Mark::Default;
  std::array<Mark, kFieldCount> fields{};
  FieldValues values{};
  wxString errors;
  bool csv = false;
  bool Passed() const { return errors.empty(); }
};
InputCheck CheckInputs(const wxString& path, bool fileExists, const FieldTexts& texts);
// The warning a CSV log gets.
wxString CsvWarning();

// The number a box shows for a stored value ("%g", classic locale).
wxString FieldText(double value);

// The settings a run stores once its inputs passed, and the record made
// from the stored settings.
void StoreInputs(VelmoraStudioConfig& settings, const wxString& path,
                 const std::array<bool, 3>& filters, const FieldValues& values);
velmora::CalibrationSettings RunSettings(const VelmoraStudioConfig& settings);
// The filters, thresholds and targets of the defaults; the file stays.
void LoadDefaults(VelmoraStudioConfig& settings);

// The rating of one value of a result.
Mark RateScale(double scale);
Mark RateOffset(double offset, double target);

// The six labels of a result page in the order scale x, y, z, offset x, y,
// z: a result found for the node ("%.5f", rated) or the identity shown for
// none ("%.1f", default colour). `usable` is false when a value is red.
struct ResultTexts {
  std::array<wxString, 6> texts;
  std::array<Mark, 6> marks{};
  bool usable = true;
};
ResultTexts ShowResult(const velmora::CalibrationResults& result, bool found);

// The calibration plot of a sensor (0 accelerometer, 1 compass, 2
// gyroscope): its name ("Accelerometer", "Compass", "Gyroscope") and the
// graph whose label titles the y axis (the sensor's norm).
wxString SensorName(int sensor);
GraphSpec PlotSpec(int sensor);

// One line of the plot over the sample times: its name, values, colour and
// whether it is dashed (all two pixels wide).
struct PlotLine {
  wxString name;
  std::vector<double> ys;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool dashed = false;
};
// The recorded lengths (red), the corrected ones (green) and the target
// (blue, dashed); none when the data are empty or of unequal lengths.
std::vector<PlotLine> PlotLines(int sensor, const std::vector<double>& times,
                                const std::vector<double>& normalized,
                                const std::vector<double>& calibrated, double target);

}  // namespace calibration_rules
