#pragma once
// Orientation value records.

namespace velmora {

// An orientation: w is the scalar part. A default-constructed one is
// (0.5, 0.5, 0.5, 0.5), which is a unit quaternion.
struct Quaternion {
  Quaternion() = default;
  Quaternion(const double& w_, const double& x_, const double& y_, const double& z_)
      : w(w_), x(x_), y(y_), z(z_) {}

  double w = 0.5;
  double x = 0.5;
  double y = 0.5;
  double z = 0.5;
};

}  // namespace velmora
