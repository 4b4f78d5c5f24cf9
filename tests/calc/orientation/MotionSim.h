#pragma once
// Synthetic motion for the orientation tests: a node turning at a constant
// body rate, with the readings an ideal accelerometer, gyroscope and compass
// would give (gravity only, field along world x with a dip).

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calc/orientation/OrientationFilterBase.h"
#include "data/QuaternionMath.h"
#include "data/Utils.h"

namespace velmora::test {

using utils::MathQuaternion;

inline constexpr double kDeg = std::numbers::pi / 180.0;

inline MathQuaternion toMath(const Quaternion& q) { return utils::iqtobq(q); }

inline MathQuaternion axisAngle(double ax, double ay, double az, double angle) {
  const double n = std::sqrt(ax * ax + ay * ay + az * az);
  const double s = std::sin(angle / 2.0) / n;
  return MathQuaternion(std::cos(angle / 2.0), ax * s, ay * s, az * s);
}

// R(q)^T v: a world vector seen in the body frame.
inline Vec3 toBody(const MathQuaternion& q, const Vec3& v) {
  const MathQuaternion r = boost::math::conj(q) * MathQuaternion(0, v[0], v[1], v[2]) * q;
  return {r.R_component_2(), r.R_component_3(), r.R_component_4()};
}

// Angle in degrees between two orientations (sign of the quaternion ignored),
// from the relative rotation so that tiny angles keep their precision.
inline double angleBetween(const MathQuaternion& a, const MathQuaternion& b) {
  const MathQuaternion d = boost::math::conj(a / boost::math::abs(a)) * (b / boost::math::abs(b));
  const double v =
      std::sqrt(d.R_component_2() * d.R_component_2() + d.R_component_3() * d.R_component_3() +
                d.R_component_4() * d.R_component_4());
  return 2.0 * std::atan2(v, std::fabs(d.R_component_1())) / kDeg;
}

// Tilt error only: angle between the true and estimated world vertical seen
// from the body.
inline double tiltError(const MathQuaternion& truth, const MathQuaternion& estimate) {
  const Vec3 a = toBody(truth, {0, 0, 1});
  const Vec3 b = toBody(estimate / boost::math::abs(estimate), {0, 0, 1});
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return std::acos(std::clamp(dot, -1.0, 1.0)) / kDeg;
}

struct Motion {
  MathQuaternion q{1, 0, 0, 0};  // true orientation, body to world
  Vec3 rate{0, 0, 0};            // body rate, rad/s
  double dip = 60 * kDeg;        // field inclination below the horizon

  // Advance by dt at the constant rate.
  void step(double dt) {
    const double w = std::sqrt(rate[0] * rate[0] + rate[1] * rate[1] + rate[2] * rate[2]);
    if (w > 0) {
      q = q * axisAngle(rate[0], rate[1], rate[2], w * dt);
    }
  }

  // The input an ideal node would give now; gyroscope offset by `bias`.
  ImuInput input(double dt, bool compass, const Vec3& bias = {0, 0, 0}) const {
    ImuInput in(dt, compass);
    const Vec3 a = toBody(q, {0, 0, kStandardGravity});
    in.setAcc(a[0], a[1], a[2]);
    in.setGyro(rate[0] + bias[0], rate[1] + bias[1], rate[2] + bias[2]);
    if (compass) {
      const Vec3 m = toBody(q, {0.5 * std::cos(dip), 0, -0.5 * std::sin(dip)});
      in.setMag(m[0], m[1], m[2]);
    }
    return in;
  }
};

}  // namespace velmora::test
