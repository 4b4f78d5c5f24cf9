#pragma once
// Quaternion extended Kalman filter: state = orientation quaternion (body to
// world, w x y z) and gyroscope bias (rad/s); measurement = normalised
// accelerometer and magnetometer directions. World z is up, magnetic north
// along +y. predict and update are always called as a pair, with the same
// useMag.

//
// Internal to the Kalman filter (and its tests): the only header of the
// library that shows Eigen.

#include <Eigen/Dense>

#include "data/Quaternion.h"

namespace velmora {

class QuaternionEkf {
public:
  using Vector7 = Eigen::Matrix<double, 7, 1>;
  using Vector6 = Eigen::Matrix<double, 6, 1>;
  using Vector3 = Eigen::Vector3d;
  using Matrix7 = Eigen::Matrix<double, 7, 7>;
  using Matrix6 = Eigen::Matrix<double, 6, 6>;
  using Matrix76 = Eigen::Matrix<double, 7, 6>;
  using Matrix67 = Eigen::Matrix<double, 6, 7>;
  using Matrix73 = Eigen::Matrix<double, 7, 3>;

  QuaternionEkf();

  void setAccNoise(double variance);       // Rn(0..2)
  void setCompNoise(double variance);      // Rn(3..5)
  void setGyroNoise(double variance);      // Q(0..3)
  void setGyroBiasNoise(double variance);  // Q(4..6)

  Quaternion getQuaternion() const;
  void setQuaternion(double w, double x, double y, double z);  // bias and P unchanged

  void predict(bool useMag, const Vector3& omega, double dt);
  void update(bool useMag, const Vector3& acc, const Vector3& mag);

  // Body-to-world rotation matrix of a unit quaternion (w, x, y, z).
  static Eigen::Matrix3d Rotation(const Eigen::Vector4d& q);
  // Jacobian of R(q)^T v with respect to (w, x, y, z).
  static Eigen::Matrix<double, 3, 4> Jacobian(const Eigen::Vector4d& q, const Vector3& v);

  // Read-only views for diagnostics and tests.
  const Vector7& state() const { return x; }
  const Matrix7& covariance() const { return P; }
  const Matrix7& processNoise() const { return Q; }
  const Matrix6& measurementNoise() const { return Rn; }
  const Matrix76& gain() const { return K; }
  const Vector6& predictedMeasurement() const { return h; }
  const Vector6& lastMeasurement() const { return z; }

private:
  Vector7 x;
  Vector7 xPred;
  Vector7 xPrev;
  Vector6 h;
  Vector6 z;  // the measurement of the last update
  Matrix7 P;
  Matrix7 PPred;
  Matrix7 Q;
  Matrix6 Rn;
  Matrix76 K;
  Matrix7 F;
  Matrix73 G;
  Matrix67 H;
  Vector3 gravityRef;
  Vector3 northRef;
};

}  // namespace velmora
