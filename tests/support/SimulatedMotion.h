#pragma once
// One motion of a simulated motion node, and what its sensors read at any
// time: someone carries the node at walking speed on a circle around a fixed
// point (its GNSS receiver reports the walk) while turning it slowly about
// the vertical and tilting it back and forth; every step lifts and sways it
// a little. Gravity with the walk's acceleration, the gyroscope and a fixed
// magnetic field all follow that one motion. (A node that only turns
// smoothly, with nothing but gravity on its accelerometer, looks to a
// gyroscope bias estimator as if it lay still, its turning as the
// gyroscope's bias; the steps are what a hand-held node has.)
//
// Frames: the world's x axis points north, y west, z up; the body's axes are
// the sensors'. The orientation is roll about x, then pitch about y, then
// yaw about z (body to world: Rz(yaw) Ry(pitch) Rx(roll)). The accelerometer
// reads the specific force, +9.80665 m/s² on z when the node lies still and
// level.
//
// A plain value type of pure functions of time, free of the test framework
// (the benchmarks use it too).

#include <array>

namespace velmora::test {

class SimulatedMotion {
public:
  using Vec3 = std::array<double, 3>;

  static constexpr double kGravity = 9.80665;  // m/s²
  // The field the compass reads when level and facing north, in gauss.
  static constexpr Vec3 kField{0.19, 0.0, -0.44};
  static constexpr double kLatitude = 51.4779;    // degrees, the walk's centre
  static constexpr double kLongitude = -0.0015;   // degrees
  static constexpr double kAltitude = 12.0;       // m above mean sea level
  static constexpr double kWalkRadius = 40.0;     // m
  static constexpr double kWalkSpeed = 1.4;       // m/s
  static constexpr double kYawPeriod = 40.0;      // s a whole turn takes
  static constexpr double kRollAmplitude = 30.0;  // degrees
  static constexpr double kRollPeriod = 13.0;     // s
  static constexpr double kPitchAmplitude = 20.0;
  static constexpr double kPitchPeriod = 9.0;
  static constexpr double kStepRate = 1.8;  // steps per second
  static constexpr double kStepLift = 0.5;  // m/s², the steps' vertical acceleration
  static constexpr double kStepSway = 0.5;  // degrees the steps roll and pitch the node

  struct State {
    double roll = 0;       // degrees
    double pitch = 0;      // degrees
    double yaw = 0;        // degrees, -180 to 180
    Vec3 accelerometer{};  // m/s², body axes
    Vec3 gyroscope{};      // degrees per second, body axes
    Vec3 compass{};        // gauss, body axes
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    double speed = 0;      // m/s over ground
    double course = 0;     // degrees from north, 0 to 360
  };

  // `phase`: seconds this node's motion runs ahead of the motion at time 0,
  // so that nodes of one set move apart.
  explicit SimulatedMotion(double phase = 0) : phase_(phase) {}

  State At(double seconds) const;
  double Phase() const { return phase_; }

private:
  double phase_;
};

}  // namespace velmora::test
