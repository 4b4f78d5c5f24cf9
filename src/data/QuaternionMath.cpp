#include "data/QuaternionMath.h"

#include <cmath>

namespace velmora::utils {

namespace {
constexpr double kRadToDeg = 180.0 / 3.141592653589793;
}  // namespace

MathQuaternion iqtobq(const Quaternion& q) { return MathQuaternion(q.w, q.x, q.y, q.z); }

Quaternion bqtoiq(const MathQuaternion& q) {
  return Quaternion(q.R_component_1(), q.R_component_2(), q.R_component_3(), q.R_component_4());
}

std::vector<double> quat2euler(const MathQuaternion& q) {
  const std::array<double, 3> e = quat2eulerAngles(q);
  return {e[0], e[1], e[2]};
}

std::array<double, 3> quat2eulerAngles(const MathQuaternion& q) {
  const double w = q.R_component_1();
  const double x = q.R_component_2();
  const double y = q.R_component_3();
  const double z = q.R_component_4();
  const double roll = std::atan2(2.0 * (z * y + x * w), 1.0 - 2.0 * (x * x + y * y));
  const double pitch = std::asin(2.0 * (y * w - z * x));
  const double yaw = std::atan2(2.0 * (y * x + z * w), 1.0 - 2.0 * (z * z + y * y));
  return {roll * kRadToDeg, pitch * kRadToDeg, yaw * kRadToDeg};
}

MathQuaternion quatDiff(const MathQuaternion& a, const MathQuaternion& b) {
  const double n = boost::math::norm(a);  // squared norm
  const MathQuaternion inv = boost::math::conj(a) / n;
  return inv * b;
}

std::vector<double> vrrotquat2vec(const MathQuaternion& q) {
  const double w = q.R_component_1();
  double s = std::sqrt(1.0 - w * w);
  if (s == 0.0) {
    s = 1.0;
  }
  return {q.R_component_2() / s, q.R_component_3() / s, q.R_component_4() / s, 2.0 * std::acos(w)};
}

}  // namespace velmora::utils
