/*
 * Feeds IMU samples to a quaternion extended Kalman estimator, which holds the orientation. Each
 * update first follows the sampling rate, then sets the accelerometer gate, and only then predicts
 * from the bias-corrected rates and corrects with the accelerometer and, when in use, the compass.
 * applySettings reads the gate state, so a rate change does not reopen a closed gate.
 */
#include "calc/orientation/KalmanFilter.h"

#include "calc/orientation/NorthFrameLevelling.h"
#include "calc/orientation/QuaternionEkf.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace velmora {

namespace {
// So large a variance leaves the accelerometer practically no weight in the estimator's
// correction.
constexpr double kGatedVariance = std::numeric_limits<double>::max();
}  // namespace

KalmanFilter::KalmanFilter(const OrientationSettings& s) : ekf(std::make_unique<QuaternionEkf>()) {
  KalmanFilter::setSettings(s);
}

// Defined here, where QuaternionEkf is a complete type, because the unique_ptr has to delete it.
KalmanFilter::~KalmanFilter() = default;

Quaternion KalmanFilter::resetOrientation(const ImuInput& in, bool& applied) {
  const Quaternion r = fixPositionNorthAlongY(in, getQuaternion(), applied);
  if (applied) ekf->setQuaternion(r.w, r.x, r.y, r.z);
  return getQuaternion();
}

// While the rate is still 0 the factor is 1, so the variances are not scaled to zero. With
// adjustment on, an accNoise of 0.5 at an active rate of 100 gives 0.25 * 100 = 25.
double KalmanFilter::rateFactor() const {
  const uint32_t rate = getActiveRate();
  return settings.adjustToSamplingRate && rate != 0 ? static_cast<double>(rate) : 1.0;
}

double KalmanFilter::ungatedAccNoise() const {
  return settings.accNoise * settings.accNoise * rateFactor();
}

void KalmanFilter::applySettings() {
  const double f = rateFactor();
  ekf->setAccNoise(accGated ? kGatedVariance : ungatedAccNoise());
  const double gyro = settings.gyroNoise * kDegToRad;
  ekf->setGyroNoise(gyro * gyro * f);
  const double bias = settings.gyroBiasNoise * kDegToRad;
  ekf->setGyroBiasNoise(bias * bias * f);
  ekf->setCompNoise(settings.compNoise * settings.compNoise * f);
}

void KalmanFilter::updateRate(const ImuInput& in) {
  // The estimator integrates with each input's own dt; only the covariance
  // scale depends on the rate. It follows the rate down as well as up.
  rateIncreased(in);  // keeps maxRate meaning "highest rate seen"
  if (!rateChanged(in)) return;
  applySettings();
  bool applied = false;
  resetOrientation(in, applied);
}

void KalmanFilter::setSettings(const OrientationSettings& s) {
  settings = s.kalmanSettings;
  maxRate = 0;
  restartRate();
}

Quaternion KalmanFilter::getQuaternion() { return ekf->getQuaternion(); }

Quaternion KalmanFilter::update(const ImuInput& in) {
  updateRate(in);

  // Acceleration gate: a large specific force is no direction of gravity.
  const double n = std::sqrt(in.acc[0] * in.acc[0] + in.acc[1] * in.acc[1] + in.acc[2] * in.acc[2]);
  if (n > settings.accMagnitudeThreshold) {
    quietCount = 0;
    if (!accGated) {
      accGated = true;
      ekf->setAccNoise(kGatedVariance);
    }
  } else if (accGated) {
    // The gate opens after about 0.1 s of samples in a row within the threshold, since a larger
    // one restarts the count: dt = 0.01 needs (1 / 0.01) / 10 = 10 samples.
    ++quietCount;
    if (static_cast<double>(quietCount) >= (1.0 / in.dt) / 10.0) {
      accGated = false;
      ekf->setAccNoise(ungatedAccNoise());
    }
  }

  const bool useMag = in.hasMag && in.useCompass;
  const QuaternionEkf::Vector3 omega(in.gyro[0] - in.gyroBias[0], in.gyro[1] - in.gyroBias[1],
                                     in.gyro[2] - in.gyroBias[2]);
  ekf->predict(useMag, omega, in.dt);
  ekf->update(useMag, QuaternionEkf::Vector3(in.acc[0], in.acc[1], in.acc[2]),
              QuaternionEkf::Vector3(in.mag[0], in.mag[1], in.mag[2]));
  return getQuaternion();
}

}  // namespace velmora
