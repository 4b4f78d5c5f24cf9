#pragma once
// An orientation as four doubles: the value that filters return and samples
// carry. A plain value type with no dependencies, so that the sample record
// and the settings records can both hold one.

namespace velmora {

// w is the scalar part. A default-constructed one is (0.5, 0.5, 0.5, 0.5),
// which is a unit quaternion.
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
