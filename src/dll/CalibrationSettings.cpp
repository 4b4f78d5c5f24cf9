/*
 * Maps the calibration settings to named text options, or fills them directly from arguments. One
 * table ties each option name to its member, default and help text, and the text functions
 * generated at the end of the code work from that table.
 */
#include "dll/CalibrationSettings.h"

#include "dll/SettingsText.h"

namespace velmora {

namespace {
const text::RecordText<CalibrationSettings>& calibrationFields() {
  using R = CalibrationSettings;
  // The lambda runs once, on the first call, and later calls return the same table, so the
  // reference stays valid for the rest of the program.
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("Allowed CalibrationSettings options");
    // The log file is the one option declared without a default; the others fall back to the
    // values given below.
    f.AddRequiredText("logfile", &R::logfile, "log filename (e.g. logfile.csv or logfile.vmlog)");
    f.Add<uint32_t>("maxBurst", &R::maxBurst, 100,
                    "max number of samples to reading from log file in sequence");
    f.Add<bool>("accelFilter", &R::accelFilter, true, "enable acceleration filtering");
    // The compass filter is the only one that starts switched off. Its threshold still has a
    // default of 0.1, so a text can enable the filter without giving one.
    f.Add<bool>("compassFilter", &R::compassFilter, false, "enable compass filtering");
    f.Add<bool>("gyroFilter", &R::gyroFilter, true, "enable gyroscope filtering");
    f.Add<double>("accelThresh", &R::accelThresh, 2,
                  "variance threshold for filtering acceleration");
    f.Add<double>("compassThresh", &R::compassThresh, 0.1,
                  "variance threshold for filtering compass");
    f.Add<double>("gyroThresh", &R::gyroThresh, 50, "variance threshold for filtering gyroscope");
    f.Add<double>("accelTarget", &R::accelTarget, 9.80665, "target for acceleration");
    f.Add<double>("compassTarget", &R::compassTarget, 0.4905, "target for compass");
    f.Add<double>("gyroTarget", &R::gyroTarget, 360, "target for gyroscope");
    return f;
  }();
  return f;
}
}  // namespace

// The three flags and the six doubles are adjacent parameters of the same type, so swapped
// arguments still compile. The order is acceleration, compass, gyroscope within each group, with
// thresholds before targets.
CalibrationSettings::CalibrationSettings(const std::wstring& logfile_, uint32_t maxBurst_,
                                         bool accelFilter_, bool compassFilter_, bool gyroFilter_,
                                         double accelThresh_, double compassThresh_,
                                         double gyroThresh_, double accelTarget_,
                                         double compassTarget_, double gyroTarget_)
    : logfile(logfile_),
      maxBurst(maxBurst_),
      accelFilter(accelFilter_),
      compassFilter(compassFilter_),
      gyroFilter(gyroFilter_),
      accelThresh(accelThresh_),
      compassThresh(compassThresh_),
      gyroThresh(gyroThresh_),
      accelTarget(accelTarget_),
      compassTarget(compassTarget_),
      gyroTarget(gyroTarget_) {}

// Parser errors are logged at 0, as for the log settings.
VM_SETTINGS_TEXT_FACES(CalibrationSettings, calibrationFields, 0)

}  // namespace velmora
