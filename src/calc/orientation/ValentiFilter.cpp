/*
 * Wraps `core`, which holds the orientation, in the common filter interface: a step first
 * re-levels if the sampling rate rose, then hands the core gravity and the bias-corrected
 * gyroscope rates.
 */
#include "calc/orientation/ValentiFilter.h"

#include <cmath>
#include <numbers>

#include "dll/OrientationSettings.h"

namespace velmora {

ValentiFilter::ValentiFilter(const OrientationSettings& settings) {
  // Half the yaw in radians, hence 360: 90 degrees gives pi/4 and a quaternion of about (0.707, 0,
  // 0, 0.707).
  const double half = settings.initialYaw * std::numbers::pi / 360.0;
  core.setOrientation(std::cos(half), 0.0, 0.0, std::sin(half));
  ValentiFilter::setSettings(settings);
}

Quaternion ValentiFilter::resetOrientation(const ImuInput& in, bool& applied) {
  const Quaternion r = fixPosition(in, getQuaternion(), applied);
  if (applied) {
    core.setOrientation(r.w, r.x, r.y, r.z);
  }
  return getQuaternion();
}

void ValentiFilter::updateRate(const ImuInput& in) {
  if (rateIncreased(in)) {
    bool applied = false;
    resetOrientation(in, applied);
  }
}

// Leaves maxRate alone, so new gains do not by themselves cause a re-levelling.
void ValentiFilter::setGains(const ValentiAlgorithmSettings& gains) {
  // A gain outside 0..1 is refused by the core and the previous one stays.
  core.setAccelGain(gains.accelGain);
  core.setCompassGain(gains.compassGain);
  core.setAdaptiveGainEnabled(gains.enableAdaptiveGain);
}

void ValentiFilter::setSettings(const OrientationSettings& settings) {
  setGains(settings.valentiSettings);
  // The next step with a rounded rate above 0 now counts as a rise, which is what makes it
  // re-level.
  maxRate = 0;
}

Quaternion ValentiFilter::getQuaternion() {
  Quaternion q;
  core.getOrientation(q.w, q.x, q.y, q.z);
  return q;
}

Quaternion ValentiFilter::update(const ImuInput& in) {
  updateRate(in);
  core.setGravity(in.gravity);
  core.update(in.acc[0], in.acc[1], in.acc[2], in.gyro[0] - in.gyroBias[0],
              in.gyro[1] - in.gyroBias[1], in.gyro[2] - in.gyroBias[2], in.mag[0], in.mag[1],
              in.mag[2], in.hasMag, in.dt);
  return getQuaternion();
}

}  // namespace velmora
