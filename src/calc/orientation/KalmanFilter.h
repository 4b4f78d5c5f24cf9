#pragma once
// Orientation filter of algorithm 2: the quaternion extended Kalman filter with
// the settings turned into covariances scaled by the sampling rate, and a gate
// that ignores the accelerometer while the measured acceleration is too large.

#include <memory>

#include "calc/orientation/OrientationFilterBase.h"
#include "dll/OrientationSettings.h"

namespace velmora {

class QuaternionEkf;  // calc/orientation/QuaternionEkf.h: kept there, with Eigen

class KalmanFilter final : public ImuFilter {
public:
  explicit KalmanFilter(const OrientationSettings& settings);
  ~KalmanFilter() override;
  KalmanFilter(const KalmanFilter&) = delete;
  KalmanFilter& operator=(const KalmanFilter&) = delete;

  Quaternion resetOrientation(const ImuInput& in, bool& applied) override;
  // Re-derives the covariances when the rate settled at a new value (up or
  // down) and re-levels.
  void updateRate(const ImuInput& in) override;
  void setSettings(const OrientationSettings& settings) override;
  Quaternion getQuaternion() override;
  Quaternion update(const ImuInput& in) override;

  const QuaternionEkf& getEstimator() const { return *ekf; }
  bool isAccGated() const { return accGated; }

private:
  // The covariance scale: the active rate when adjusting to it, else 1.
  double rateFactor() const;
  double ungatedAccNoise() const;
  void applySettings();

  std::unique_ptr<QuaternionEkf> ekf;  // never null
  KalmanAlgorithmSettings settings;
  bool accGated = false;
  int32_t quietCount = 0;
};

}  // namespace velmora
