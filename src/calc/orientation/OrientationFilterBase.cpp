#include "calc/orientation/OrientationFilterBase.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "data/QuaternionMath.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// Normalised copy; a zero vector stays zero.
Vec3 normalised(const Vec3& v) {
  const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (n == 0.0) {
    return v;
  }
  return {v[0] / n, v[1] / n, v[2] / n};
}

// Rz(angle) * q: rotation of q about the world vertical.
Quaternion yawed(double angle, const Quaternion& q) {
  const double c = std::cos(angle / 2.0);
  const double s = std::sin(angle / 2.0);
  return Quaternion(c * q.w - s * q.z, c * q.x - s * q.y, c * q.y + s * q.x, c * q.z + s * q.w);
}

}  // namespace

bool ImuFilter::rateIncreased(const ImuInput& in) {
  // At a steady rate the inputs repeat the previous dt: its rate is the one
  // worked out for it, without the division and the rounding again.
  uint32_t rate = roundedRate;
  if (in.dt != roundedDt) {
    rate = 0;
    if (in.dt > 0) {
      // A step far below a nanosecond would not fit the counter: the rate is
      // capped rather than converted out of range.
      const double r = std::round(1.0 / in.dt);
      rate = r >= static_cast<double>(std::numeric_limits<uint32_t>::max())
                 ? std::numeric_limits<uint32_t>::max()
                 : static_cast<uint32_t>(r);
    }
    roundedDt = in.dt;
    roundedRate = rate;
  }
  if (rate > maxRate) {
    maxRate = rate;
    return true;
  }
  return false;
}

Quaternion ImuFilter::fixPosition(const ImuInput& in, const Quaternion& current, bool& applied) {
  const Vec3 a = normalised(in.acc);
  if (a[0] == 0.0 && a[1] == 0.0 && a[2] == 0.0) {
    // No direction of gravity: levelling would produce a zero quaternion that
    // no later step can recover from. Keep the current orientation.
    applied = false;
    return current;
  }

  Quaternion t;
  const Vec3 h = normalised({a[0], a[1], a[2] + 1.0});
  if (h[0] == 0.0 && h[1] == 0.0 && h[2] == 0.0) {
    // Exactly upside down: the half-way vector vanishes; any 180° tilt about a
    // horizontal axis levels the node, take the one about x.
    t = Quaternion(0.0, 1.0, 0.0, 0.0);
  } else {
    t = Quaternion(h[0] * a[0] + h[1] * a[1] + h[2] * a[2], h[2] * a[1] - h[1] * a[2],
                   h[0] * a[2] - h[2] * a[0], h[1] * a[0] - h[0] * a[1]);
  }

  const std::vector<double> tilt = utils::quat2euler(utils::iqtobq(t));
  const double roll = tilt[0] * kDegToRad;
  const double pitch = tilt[1] * kDegToRad;
  const double tiltYaw = tilt[2] * kDegToRad;
  const Quaternion level = yawed(-tiltYaw, t);

  double heading;
  if (in.useCompass && in.hasMag) {
    const Vec3 m = normalised(in.mag);
    const double sr = std::sin(roll), cr = std::cos(roll);
    const double sp = std::sin(pitch), cp = std::cos(pitch);
    heading = std::atan2(sr * m[2] - cr * m[1], cp * m[0] + sp * sr * m[1] + sp * cr * m[2]);
    VM_LOG(0, "Setting yaw with compass, old=" << tilt[2] << ", new=" << heading * kRadToDeg);
  } else {
    heading = utils::quat2euler(utils::iqtobq(current))[2] * kDegToRad;
  }

  applied = !in.useCompass || in.hasMag;
  return yawed(heading, level);
}

}  // namespace velmora
