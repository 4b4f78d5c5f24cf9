#pragma once
// The common ground of the orientation filters: the per-sample input record
// and the abstract filter with the two helpers every algorithm shares (rate
// rise detection and levelling from one accelerometer reading).
//
// Orientation convention: a quaternion rotates body-frame vectors into the
// world frame; world z points up and, for levelling, world x points along the
// horizontal magnetic field.

#include <array>
#include <cstdint>
#include <numbers>

#include "calc/orientation/RateChangeDetector.h"
#include "data/Quaternion.h"

namespace velmora {

// Degrees to radians, for the angles the settings give in degrees.
inline constexpr double kDegToRad = std::numbers::pi / 180.0;

// The settings records (dll/OrientationSettings.h): the filters take them by
// reference; their .cpp files read them.
struct OrientationSettings;
struct ValentiAlgorithmSettings;

using Vec3 = std::array<double, 3>;

// Gravity in m/s².
inline constexpr double kStandardGravity = 9.80665;

// One filter step's input, built by the registry per sample. The bias
// estimator fills `gravity` and `gyroBias`; every filter uses gyro - gyroBias.
struct ImuInput {
  ImuInput(double dt_, bool useCompass_) : dt(dt_), useCompass(useCompass_) {}

  // Set once a sample per filter step: in the header, so that the step
  // builds its input without a call per vector (bench_orientation
  // BM_LookupAndUpdate).
  void setAcc(double x, double y, double z) {
    acc = {x, y, z};
    hasAcc = true;
  }
  void setMag(double x, double y, double z) {
    mag = {x, y, z};
    hasMag = true;
  }
  void setGyro(double x, double y, double z) {  // rad/s
    gyro = {x, y, z};
    hasGyro = true;
  }

  double dt;    // seconds since the previous accepted sample
  Vec3 acc{};   // m/s²
  Vec3 mag{};   // node's compass unit; only the direction matters
  Vec3 gyro{};  // rad/s
  double gravity = kStandardGravity;
  Vec3 gyroBias{};  // rad/s
  bool hasAcc = false;
  bool hasMag = false;
  bool hasGyro = false;
  bool useCompass;
};

class ImuFilter {
public:
  ImuFilter() = default;
  ImuFilter(const ImuFilter&) = default;
  ImuFilter& operator=(const ImuFilter&) = default;

  // Levels the orientation from the input (fixPosition); adopts the result
  // when `applied` comes back true. Returns the orientation afterwards.
  virtual Quaternion resetOrientation(const ImuInput& in, bool& applied) = 0;
  virtual ~ImuFilter() = default;
  // Reacts to a rise of the sampling rate (at least: re-levels).
  virtual void updateRate(const ImuInput& in) = 0;
  // Takes the algorithm's block of the settings; the next update re-levels.
  virtual void setSettings(const OrientationSettings& settings) = 0;
  virtual Quaternion getQuaternion() = 0;
  // One step; returns the new orientation.
  virtual Quaternion update(const ImuInput& in) = 0;

  uint32_t getMaxRate() const { return maxRate; }

  // True when round(1/dt) exceeds every rate seen so far (stored then).
  bool rateIncreased(const ImuInput& in);

  // Orientation with the tilt of the input's accelerometer and the heading of
  // the compass (when it is used and present) or of `current`. `applied` is
  // false when the result should not be adopted: the compass is wanted but
  // absent, or the accelerometer reading is all zero (no tilt to level to).
  static Quaternion fixPosition(const ImuInput& in, const Quaternion& current, bool& applied);

protected:
  uint32_t maxRate = 0;  // highest rounded sampling rate (Hz) since the last setSettings

  // ---- Persistent rate changes -------------------------------------------
  // For filters whose sample time or noise scaling derives from the rate
  // (Kalman, VQF): unlike rateIncreased, a lowered rate is followed too, and
  // jitter or a single odd step is not taken for a new rate.
public:
  // True when the input's rate settled at a new value (RateChangeDetector).
  bool rateChanged(const ImuInput& in) { return rateDetector.Changed(in.dt); }
  // True while inputs at another rate are being counted towards a change.
  bool rateChangePending() const { return rateDetector.Pending(); }
  // The rate (Hz) such a filter is set up for; 0 before the first input.
  uint32_t getActiveRate() const { return rateDetector.ActiveRate(); }

protected:
  // Called by such a filter's setSettings: the next input sets the rate up anew.
  void restartRate() { rateDetector.Restart(); }

private:
  RateChangeDetector rateDetector;
  // The last dt rateIncreased rounded to a rate, and that rate (a dt of 0
  // has rate 0).
  double roundedDt = 0.0;
  uint32_t roundedRate = 0;
};

}  // namespace velmora
