#include "calc/orientation/BiasEstimator.h"

#include <algorithm>
#include <cmath>

#include "dll/OrientationSettings.h"

namespace velmora {

BiasEstimator::BiasEstimator(const OrientationSettings& settings) { updateSettings(settings); }

void BiasEstimator::updateSettings(const OrientationSettings& settings) {
  const BiasEstimationSettings& b = settings.biasSettings;
  enabled = b.enableBiasEstimation;
  accelThreshold = b.accelThreshold;
  biasAlpha = b.biasAlpha;
  biasThreshold = b.gyroThreshold;
  deltaThreshold = b.gyroDeltaThreshold;
  // The versatile filter estimates the bias itself.
  if (settings.algorithm == 3 &&
      (settings.vqfSettings.motionBiasEstEnabled || settings.vqfSettings.restBiasEstEnabled)) {
    enabled = false;
  }
  if (!enabled) {
    biasValid = false;
    bias = {0.0, 0.0, 0.0};
    gyroLowPass = {0.0, 0.0, 0.0};
    accelNormLowPass = 0.0;
  }
}

double BiasEstimator::rateScale() const { return std::max(1.0 / minPeriod / 200.0, 1.0); }

bool BiasEstimator::restTest(const ImuInput& in) {
  if (in.dt > 0.0 && in.dt < minPeriod) {
    minPeriod = in.dt;
  }
  const double alpha = 0.025 / rateScale();
  for (int i = 0; i < 3; ++i) {
    gyroLowPass[i] = (1.0 - alpha) * gyroLowPass[i] + alpha * in.gyro[i];
  }
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(in.gyro[i] - gyroLowPass[i]) > deltaThreshold) {
      return false;
    }
  }
  if (biasValid) {
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(in.gyro[i] - bias[i]) > biasThreshold) {
        return false;
      }
    }
  }
  const double n = std::sqrt(in.acc[0] * in.acc[0] + in.acc[1] * in.acc[1] + in.acc[2] * in.acc[2]);
  accelNormLowPass = (1.0 - alpha) * accelNormLowPass + alpha * n;
  return !(std::fabs(n - accelNormLowPass) > accelThreshold);
}

void BiasEstimator::update(ImuInput& in) {
  if (!enabled) {
    return;
  }
  atRest = restTest(in);
  if (!moved && std::fabs(in.gyro[0]) > 10.0 * biasThreshold) {
    moved = true;
  }
  if (atRest) {
    if (!biasValid) {
      bias = in.gyro;
      biasValid = true;
    } else {
      const double k = biasAlpha / rateScale();
      for (int i = 0; i < 3; ++i) {
        bias[i] += k * (in.gyro[i] - bias[i]);
      }
    }
  }
  in.gyroBias = bias;
  in.gravity = accelNormLowPass;
}

}  // namespace velmora
