#pragma once
// Synthetic samples for the dead-reckoning tests: quiet standing and strides
// of a foot-mounted node at a fixed rate, with the readings an ideal node
// would give. During a stride the foot moves by a known displacement with
// zero velocity at both ends (a raised-cosine velocity profile), and the
// gyroscope shows the leg's swing, which is what the step detector watches.
// The orientation the samples carry is the true one: the walking direction's
// yaw about the vertical, then the node's mounting on the foot, so the walk
// tests measure the dead reckoning, not a filter.

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "data/QuaternionMath.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"

namespace velmora::test {

inline constexpr double kGravity = 9.80665;

inline Quaternion yawQuaternion(double degrees) {
  const double half = degrees * std::numbers::pi / 360.0;
  return Quaternion(std::cos(half), 0, 0, std::sin(half));
}

// Standard-atmosphere pressure (hPa) at a height above sea level (m).
inline double pressureAt(double metres) {
  return 1013.25 * std::pow(1.0 - metres / 44307.69396, 1.0 / 0.190284);
}

struct Stride {
  double yawDeg;  // walking direction, degrees from world x towards y
  double length;  // horizontal distance, m
  double climb;   // height gained, m
};

class WalkSim {
public:
  explicit WalkSim(double rate, double start = 1.0) : dt(1.0 / rate), t(start) {}

  // Standing still for `seconds`.
  void Still(double seconds) {
    const int n = static_cast<int>(std::lround(seconds / dt));
    for (int k = 0; k < n; ++k) {
      emit({0, 0, 0}, {0, 0, 0});
    }
  }

  // One stride of `swing` seconds, then `stance` seconds at rest.
  void Step(const Stride& s, double swing = 0.6, double stance = 0.4) {
    yaw = s.yawDeg;
    const double c = std::cos(s.yawDeg * std::numbers::pi / 180.0);
    const double si = std::sin(s.yawDeg * std::numbers::pi / 180.0);
    const Vector3 d{s.length * c, s.length * si, s.climb};
    const int n = static_cast<int>(std::lround(swing / dt));
    const double w = 2.0 * std::numbers::pi / swing;
    const Vector3 start = foot;
    for (int k = 1; k <= n; ++k) {
      const double tau = k * dt;
      const double shape = tau / swing - std::sin(w * tau) / (2.0 * std::numbers::pi);
      const double accel = w / swing * std::sin(w * tau);  // second derivative of shape
      foot = {start.x + d.x * shape, start.y + d.y * shape, start.z + d.z * shape};
      // The leg swings about the foot's lateral axis.
      const double swingRate = 400.0 * std::sin(std::numbers::pi * tau / swing);
      emit({d.x * accel, d.y * accel, d.z * accel}, {0, swingRate, 0});
    }
    foot = {start.x + d.x, start.y + d.y, start.z + d.z};
    Still(stance);
  }

  const std::vector<Sample>& Samples() const { return samples; }
  std::vector<Sample>& Samples() { return samples; }
  Vector3 Foot() const { return foot; }
  double Time() const { return t; }

  // Rotation of the node on the foot (body to foot frame).
  Quaternion mount{1, 0, 0, 0};
  bool withPressure = false;
  double groundHeight = 100.0;  // height of the walk's start above sea level

private:
  // World acceleration without gravity; gyroscope in the body frame (deg/s).
  void emit(const Vector3& worldAccel, const Vector3& gyro) {
    t += dt;
    // Body = q^-1 world q, with gravity's reaction added.
    const utils::MathQuaternion q = utils::iqtobq(yawQuaternion(yaw)) * utils::iqtobq(mount);
    const utils::MathQuaternion b =
        boost::math::conj(q) *
        utils::MathQuaternion(0, worldAccel.x, worldAccel.y, worldAccel.z + kGravity) * q;
    Sample sample;
    sample.SetTimestamp(t, true);
    sample.SetAccelerometer(b.R_component_2(), b.R_component_3(), b.R_component_4());
    sample.SetGyroscope(gyro.x, gyro.y, gyro.z);
    sample.SetQuaternion(utils::bqtoiq(q));
    if (withPressure) {
      sample.SetPressure(pressureAt(groundHeight + foot.z));
    }
    samples.push_back(sample);
  }

  double dt;
  double t;
  double yaw = 0;
  Vector3 foot;
  std::vector<Sample> samples;
};

}  // namespace velmora::test
