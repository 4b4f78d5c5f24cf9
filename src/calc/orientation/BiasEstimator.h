#pragma once
// Gyroscope bias estimation of one node: detects rest, averages the gyroscope
// into a bias while at rest, tracks the accelerometer magnitude as the gravity
// reference and remembers a noticeable rotation about x (which arms the reset
// in rest). Results go to the filter through ImuInput::gyroBias and ::gravity.

#include "calc/orientation/OrientationFilterBase.h"

namespace velmora {

class BiasEstimator {
public:
  explicit BiasEstimator(const OrientationSettings& settings);

  // gyroThreshold (absolute, from the bias) feeds the bias and rotation tests;
  // gyroDeltaThreshold (relative, from the low-passed rate) feeds the
  // low-pass test. Switching estimation off clears the estimate.
  void updateSettings(const OrientationSettings& settings);
  // One sample with gyroscope values (rad/s) and accelerometer (m/s²).
  void update(ImuInput& in);

  bool isAtRest() const { return atRest; }
  bool hasMoved() const { return moved; }
  void clearMoved() { moved = false; }

  bool isEnabled() const { return enabled; }
  bool isBiasValid() const { return biasValid; }
  const Vec3& getBias() const { return bias; }
  double getAccelNormLowPass() const { return accelNormLowPass; }
  double getMinPeriod() const { return minPeriod; }

private:
  bool restTest(const ImuInput& in);
  // Ratio of the highest rate seen to 200 Hz, at least 1.
  double rateScale() const;

  double biasThreshold = 0.0;   // rad/s, |gyro - bias| per axis at rest
  double accelThreshold = 0.0;  // m/s², |norm - low-pass| at rest
  double deltaThreshold = 0.0;  // rad/s, |gyro - low-pass| per axis at rest
  double biasAlpha = 0.0;       // bias averaging weight at 200 Hz
  bool enabled = false;
  bool atRest = false;
  bool moved = false;
  double minPeriod = 1.0;
  Vec3 gyroLowPass{};
  double accelNormLowPass = kStandardGravity;
  bool biasValid = false;
  Vec3 bias{};
};

}  // namespace velmora
