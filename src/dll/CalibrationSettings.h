#pragma once
// A sensor calibration across the library interface: what to calibrate from
// which log file (CalibrationSettings) and the outcome for one sensor of one
// node (CalibrationResults).

#include <cstdint>
#include <string>

namespace boost::program_options {
class options_description;
}

namespace velmora {

// Other values are accepted by the calibration calls and select no sensor.
enum class CalibrationSensor : int32_t { Accelerometer = 0, Compass = 1, Gyroscope = 2 };

struct CalibrationSettings {
  // No default constructor: a record is made from its fields or from text.
  CalibrationSettings(const std::wstring& logfile, uint32_t maxBurst, bool accelFilter,
                      bool compassFilter, bool gyroFilter, double accelThresh, double compassThresh,
                      double gyroThresh, double accelTarget, double compassTarget,
                      double gyroTarget);
  // `logfile` must be given; every other option has its default.
  explicit CalibrationSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  const std::wstring ToString() const;

  std::wstring logfile;     // the file to read and the calibration's key (exact match)
  uint32_t maxBurst = 100;  // samples per read
  bool accelFilter = true;
  bool compassFilter = false;
  bool gyroFilter = true;
  // Thresholds of the stationarity filter: mean absolute deviation within a
  // window, in the sensor's units.
  double accelThresh = 2;
  double compassThresh = 0.1;
  double gyroThresh = 50;
  // Length that the corrected vector must have.
  double accelTarget = 9.80665;
  double compassTarget = 0.4905;
  double gyroTarget = 360;
};

// A corrected axis value is scale * value + offset. The default record is the
// identity correction (no calibration).
struct CalibrationResults {
  double target = 1.0;
  double squaredStep = -1.0;  // squared length of the fit's last step
  double scaleX = 1.0;
  double scaleY = 1.0;
  double scaleZ = 1.0;
  double offsetX = 0.0;
  double offsetY = 0.0;
  double offsetZ = 0.0;
};

}  // namespace velmora
