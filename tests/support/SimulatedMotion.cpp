#include "support/SimulatedMotion.h"

#include <cmath>
#include <numbers>

namespace velmora::test {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kEarthRadius = 6371000.0;  // m
// Where in its swing the roll starts, so that roll and pitch do not pass
// level together.
constexpr double kRollStart = 0.7;

// a sin(2 pi t / period + start) and its derivative.
struct Swing {
  double value;
  double rate;
};
Swing swing(double amplitude, double period, double start, double t) {
  const double w = 2 * kPi / period;
  return {amplitude * std::sin(w * t + start), amplitude * w * std::cos(w * t + start)};
}

}  // namespace

SimulatedMotion::State SimulatedMotion::At(double seconds) const {
  const double t = seconds + phase_;
  // Slow swings, and the steps' sway a quarter of a step apart in roll and
  // pitch.
  const Swing slowRoll = swing(kRollAmplitude * kDeg, kRollPeriod, kRollStart, t);
  const Swing stepRoll = swing(kStepSway * kDeg, 1.0 / kStepRate, 0.0, t);
  const Swing slowPitch = swing(kPitchAmplitude * kDeg, kPitchPeriod, 0.0, t);
  const Swing stepPitch = swing(kStepSway * kDeg, 1.0 / kStepRate, kPi / 2, t);
  const Swing roll{slowRoll.value + stepRoll.value, slowRoll.rate + stepRoll.rate};
  const Swing pitch{slowPitch.value + stepPitch.value, slowPitch.rate + stepPitch.rate};
  const double yawRate = 2 * kPi / kYawPeriod;
  const double yaw = std::remainder(yawRate * t, 2 * kPi);

  const double sr = std::sin(roll.value), cr = std::cos(roll.value);
  const double sp = std::sin(pitch.value), cp = std::cos(pitch.value);
  const double sy = std::sin(yaw), cy = std::cos(yaw);
  // Body to world, Rz(yaw) Ry(pitch) Rx(roll); a world vector reads in the
  // body as its product with the transpose.
  const double r[3][3] = {{cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr},
                          {sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr},
                          {-sp, cp * sr, cp * cr}};
  const auto inBody = [&](const Vec3& v) {
    Vec3 b{};
    for (int j = 0; j < 3; ++j) b[j] = r[0][j] * v[0] + r[1][j] * v[1] + r[2][j] * v[2];
    return b;
  };

  // The walk: counter-clockwise seen from above, starting east of the
  // centre (north = R sin a, west = -R cos a).
  const double w = kWalkSpeed / kWalkRadius;
  const double a = w * t;
  const double north = kWalkRadius * std::sin(a);
  const double east = kWalkRadius * std::cos(a);
  // Its acceleration: towards the centre, and the steps' lift.
  const Vec3 walk{-w * w * north, w * w * east, kStepLift * std::sin(2 * kPi * kStepRate * t)};

  State s;
  s.roll = roll.value / kDeg;
  s.pitch = pitch.value / kDeg;
  s.yaw = yaw / kDeg;
  s.accelerometer = inBody({walk[0], walk[1], kGravity + walk[2]});
  s.compass = inBody(kField);
  // The body's angular rate from the rates of the three angles.
  s.gyroscope = {(roll.rate - yawRate * sp) / kDeg, (pitch.rate * cr + yawRate * sr * cp) / kDeg,
                 (-pitch.rate * sr + yawRate * cr * cp) / kDeg};
  s.latitude = kLatitude + north / kEarthRadius / kDeg;
  s.longitude = kLongitude + east / (kEarthRadius * std::cos(kLatitude * kDeg)) / kDeg;
  s.speed = kWalkSpeed;
  // Clockwise from north: the angle of (d east/dt, d north/dt) = R w (-sin a,
  // cos a).
  const double course = std::atan2(-std::sin(a), std::cos(a)) / kDeg;
  s.course = course < 0 ? course + 360.0 : course;
  return s;
}

}  // namespace velmora::test
