/*
 * Turns what the user typed into a checked calibration run and turns the run's numbers into texts,
 * colours and plot lines. Inputs are checked first, then stored in the settings, and the record
 * for the library is built from those settings, so storing must follow a passed check. Results
 * take the other way: each value is formatted and rated, and one unusable value marks the whole
 * result. The functions share no changing state; sensor numbers and field order tie them to the
 * dialog's tables.
 */
#include "wx/calibration/CalibrationRules.h"

#include <cmath>

#include "data/ClassicNumbers.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/common/LogFileTexts.h"

const velmora::CalibrationSettings& CalibrationDefaults() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  // After the three filters come the thresholds, then the targets, each as accelerometer, compass,
  // gyroscope.
  static const velmora::CalibrationSettings defaults(L"", calibration_rules::kMaxBurst, true, false,
                                                     true, 2.0, 0.1, 50.0, 9.80665, 0.4905, 360.0);
  return defaults;
}

namespace calibration_rules {

namespace {

// Must stay equal to what GetLogFileType returns for "csv".
constexpr int kCsvLogType = 2;

// Indexed by Field, so the order must follow that enumeration.
const std::array<const char*, kFieldCount> kFieldErrors = {
    "Invalid acceleration threshold!\n", "Invalid compass threshold!\n",
    "Invalid gyroscope threshold!\n",    "Invalid acceleration target!\n",
    "Invalid compass target!\n",         "Invalid gyroscope target!\n",
};

// A threshold or target the library can use: a finite number above 0 (not
// a number or infinity would reach the fit unchecked).
bool ParseField(const wxString& text, double& value) {
  // ToCDouble wants a decimal point in any locale and the whole text to be a number: "2,5" and
  // "2.0 g" are refused.
  return text.ToCDouble(&value) && std::isfinite(value) && value > 0;
}

bool IsFinite(double value) { return std::isfinite(value); }

}  // namespace

// All checks run even after a failure, so the user sees every problem at once: a missing file and
// a compass threshold of "0" give two lines.
InputCheck CheckInputs(const wxString& path, bool fileExists, const FieldTexts& texts) {
  InputCheck check;
  if (!fileExists) {
    check.file = Mark::Error;
    check.errors += "File does not exists!\n";
  } else if (GetLogFileType(path) == kCsvLogType) {
    check.file = Mark::Warning;
    check.csv = true;
  }
  for (unsigned i = 0; i < kFieldCount; ++i) {
    double value = 0;
    if (ParseField(texts[i], value)) {
      check.values[i] = value;
    } else {
      // The value stays 0 here, so values may be used only once Passed() is true.
      check.fields[i] = Mark::Error;
      check.errors += kFieldErrors[i];
    }
  }
  return check;
}

wxString CsvWarning() {
  return "Use a .vmlog file so any existing calibration settings\non the node can be "
         "compensated for.";
}

wxString FieldText(double value) { return wxString(velmora::text::FormatNumber(value)); }

// Checks nothing itself; the caller passes values that CheckInputs accepted.
void StoreInputs(VelmoraStudioConfig& settings, const wxString& path,
                 const std::array<bool, 3>& filters, const FieldValues& values) {
  settings.calibrationFile = path;
  settings.calibrationAccelFilter = filters[0];
  settings.calibrationCompassFilter = filters[1];
  settings.calibrationGyroFilter = filters[2];
  settings.calibrationAccelThr = values[kAccelThreshold];
  settings.calibrationCompassThr = values[kCompassThreshold];
  settings.calibrationGyroThr = values[kGyroThreshold];
  settings.calibrationAccelNorm = values[kAccelTarget];
  settings.calibrationCompassNorm = values[kCompassTarget];
  settings.calibrationGyroNorm = values[kGyroTarget];
}

velmora::CalibrationSettings RunSettings(const VelmoraStudioConfig& settings) {
  return velmora::CalibrationSettings(
      settings.calibrationFile.ToStdWstring(), kMaxBurst, settings.calibrationAccelFilter,
      settings.calibrationCompassFilter, settings.calibrationGyroFilter,
      settings.calibrationAccelThr, settings.calibrationCompassThr, settings.calibrationGyroThr,
      settings.calibrationAccelNorm, settings.calibrationCompassNorm, settings.calibrationGyroNorm);
}

void LoadDefaults(VelmoraStudioConfig& settings) {
  const velmora::CalibrationSettings& d = CalibrationDefaults();
  // Passing the stored file back in keeps it unchanged.
  StoreInputs(
      settings, settings.calibrationFile, {d.accelFilter, d.compassFilter, d.gyroFilter},
      {d.accelThresh, d.compassThresh, d.gyroThresh, d.accelTarget, d.compassTarget, d.gyroTarget});
}

Mark RateScale(double scale) {
  // Zero and negative scales end here too, being below 0.001.
  if (!IsFinite(scale) || scale < 0.001 || scale > 1000) return Mark::Error;
  // Both limits are still good: 0.25 and 4 get the default colour, 0.2 and 5 a warning.
  if (scale < 0.25 || scale > 4) return Mark::Warning;
  return Mark::Default;
}

Mark RateOffset(double offset, double target) {
  if (!IsFinite(offset)) return Mark::Error;
  // With a target of 9.80665 the limit is 29.41995, so an offset of -30 is a warning. A finite
  // offset is never an error, however large.
  return std::abs(offset) > 3 * target ? Mark::Warning : Mark::Default;
}

ResultTexts ShowResult(const velmora::CalibrationResults& result, bool found) {
  const std::array<double, 6> values = {result.scaleX,  result.scaleY,  result.scaleZ,
                                        result.offsetX, result.offsetY, result.offsetZ};
  ResultTexts shown;
  for (size_t i = 0; i < values.size(); ++i) {
    shown.texts[i] = wxString::FromCDouble(values[i], found ? 5 : 1);
    // Without a result nothing is rated and usable stays true, so usable alone does not tell that
    // a result was found.
    if (!found) continue;
    shown.marks[i] = i < 3 ? RateScale(values[i]) : RateOffset(values[i], result.target);
    if (shown.marks[i] == Mark::Error) shown.usable = false;
  }
  return shown;
}

wxString SensorName(int sensor) {
  switch (sensor) {
    case 1: return "Compass";
    case 2: return "Gyroscope";
    default: return "Accelerometer";
  }
}

GraphSpec PlotSpec(int sensor) {
  const velmora::ValueType type = sensor == 1   ? velmora::ValueType::Compass
                                  : sensor == 2 ? velmora::ValueType::Gyroscope
                                                : velmora::ValueType::Acceleration;
  return GraphSpec(type, 0, velmora::GroupFunction::Norm, velmora::ValueFunction::None);
}

std::vector<PlotLine> PlotLines(int sensor, const std::vector<double>& times,
                                const std::vector<double>& normalized,
                                const std::vector<double>& calibrated, double target) {
  // Each line needs one value per sample time; unequal lengths would pair values with the wrong
  // times.
  if (normalized.empty() || normalized.size() != times.size() || calibrated.size() != times.size())
    return {};
  const wxString name = SensorName(sensor);
  // The target is a constant, repeated once per sample time to make a level line.
  return {
      {name + " Normalized", normalized, 255, 0, 0, false},
      {name + " Normalized & Calibrated", calibrated, 0, 255, 0, false},
      {name + " Target", std::vector<double>(times.size(), target), 0, 0, 255, true},
  };
}

}  // namespace calibration_rules
