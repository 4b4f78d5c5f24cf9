#pragma once
// Ideal readings in the frame of the Kalman and VQF filters: magnetic north
// along world +y (MotionSim's field lies along x).

#include <cmath>

#include "MotionSim.h"
#include "data/QuaternionMath.h"

namespace velmora::test {

inline ImuInput northInput(const Motion& m, double dt, bool compass, const Vec3& bias = {0, 0, 0},
                           double fieldNorm = 0.4, double fieldTurn = 0.0) {
  ImuInput in(dt, compass);
  const Vec3 a = toBody(m.q, {0, 0, kStandardGravity});
  in.setAcc(a[0], a[1], a[2]);
  in.setGyro(m.rate[0] + bias[0], m.rate[1] + bias[1], m.rate[2] + bias[2]);
  if (compass) {
    // Horizontal part towards +y, turned by fieldTurn about the vertical.
    const double h = fieldNorm * std::cos(m.dip);
    const Vec3 f = toBody(
        m.q, {-h * std::sin(fieldTurn), h * std::cos(fieldTurn), -fieldNorm * std::sin(m.dip)});
    in.setMag(f[0], f[1], f[2]);
  }
  return in;
}

// Yaw (degrees) of an orientation about world z.
inline double yawOf(const Quaternion& q) { return utils::quat2euler(utils::iqtobq(q))[2]; }

}  // namespace velmora::test
