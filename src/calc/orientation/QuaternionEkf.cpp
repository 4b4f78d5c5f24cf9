#include "calc/orientation/QuaternionEkf.h"

namespace velmora {

namespace {

// Xi(q): dq/dt = 1/2 Xi(q) omega.
Eigen::Matrix<double, 4, 3> Xi(const Eigen::Vector4d& q) {
  const double w = q(0), x = q(1), y = q(2), z = q(3);
  Eigen::Matrix<double, 4, 3> m;
  m << -x, -y, -z, w, -z, y, z, w, -x, -y, x, w;
  return m;
}

void normaliseQuaternionPart(QuaternionEkf::Vector7& v) {
  const double n2 = v.head<4>().squaredNorm();
  if (n2 > 0) v.head<4>() /= std::sqrt(n2);
}

}  // namespace

QuaternionEkf::QuaternionEkf() {
  x << 1, 0, 0, 0, 0, 0, 0;
  xPred.setZero();
  xPrev.setZero();
  h.setZero();
  z.setZero();
  P = Matrix7::Identity() * 0.01;
  PPred.setZero();
  Q = Matrix7::Identity() * 1e-4;
  Rn = Matrix6::Identity() * 0.1;
  K.setZero();
  F.setIdentity();
  G.setZero();
  H.setZero();
  gravityRef << 0, 0, 1;
  northRef << 0, 1, 0;
}

void QuaternionEkf::setAccNoise(double v) {
  for (int i = 0; i < 3; ++i) Rn(i, i) = v;
}

void QuaternionEkf::setCompNoise(double v) {
  for (int i = 3; i < 6; ++i) Rn(i, i) = v;
}

void QuaternionEkf::setGyroNoise(double v) {
  for (int i = 0; i < 4; ++i) Q(i, i) = v;
}

void QuaternionEkf::setGyroBiasNoise(double v) {
  for (int i = 4; i < 7; ++i) Q(i, i) = v;
}

Quaternion QuaternionEkf::getQuaternion() const { return Quaternion(x(0), x(1), x(2), x(3)); }

void QuaternionEkf::setQuaternion(double w, double qx, double qy, double qz) {
  x(0) = w;
  x(1) = qx;
  x(2) = qy;
  x(3) = qz;
}

Eigen::Matrix3d QuaternionEkf::Rotation(const Eigen::Vector4d& q) {
  const double w = q(0), x = q(1), y = q(2), z = q(3);
  Eigen::Matrix3d r;
  r << w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y), 2 * (x * y + w * z),
      w * w - x * x + y * y - z * z, 2 * (y * z - w * x), 2 * (x * z - w * y), 2 * (y * z + w * x),
      w * w - x * x - y * y + z * z;
  return r;
}

Eigen::Matrix<double, 3, 4> QuaternionEkf::Jacobian(const Eigen::Vector4d& q, const Vector3& v) {
  const double w = q(0), x = q(1), y = q(2), z = q(3);
  const double vx = v(0), vy = v(1), vz = v(2);
  Eigen::Matrix<double, 3, 4> j;
  j << w * vx + z * vy - y * vz, x * vx + y * vy + z * vz, -y * vx + x * vy - w * vz,
      -z * vx + w * vy + x * vz, -z * vx + w * vy + x * vz, y * vx - x * vy + w * vz,
      x * vx + y * vy + z * vz, -w * vx - z * vy + y * vz, y * vx - x * vy + w * vz,
      z * vx - w * vy - x * vz, w * vx + z * vy - y * vz, x * vx + y * vy + z * vz;
  return 2.0 * j;
}

void QuaternionEkf::predict(bool useMag, const Vector3& omega, double dt) {
  const Eigen::Vector4d q = x.head<4>();
  const Eigen::Matrix<double, 4, 3> xi = Xi(q);

  F.setIdentity();
  F.block<4, 3>(0, 4) = -(dt / 2.0) * xi;
  G.setZero();
  G.block<4, 3>(0, 0) = (dt / 2.0) * xi;

  xPred = F * x + G * omega;
  normaliseQuaternionPart(xPred);
  xPrev = x;

  const Eigen::Matrix3d rPredT = Rotation(xPred.head<4>()).transpose();
  const Eigen::Vector4d qPrev = xPrev.head<4>();
  H.setZero();
  h.head<3>() = rPredT * gravityRef;
  H.block<3, 4>(0, 0) = Jacobian(qPrev, gravityRef);
  if (useMag) {
    h.tail<3>() = rPredT * northRef;
    H.block<3, 4>(3, 0) = Jacobian(qPrev, northRef);
  } else {
    h.tail<3>().setZero();
  }

  PPred = F * P * F.transpose() + Q;
}

void QuaternionEkf::update(bool useMag, const Vector3& acc, const Vector3& mag) {
  // r0, the estimate from before this step's prediction, fixes the vertical
  // about which the bias is unobservable without a compass. The compass is
  // levelled with the predicted orientation instead: the body has turned by
  // this step's rotation since r0, and the compass, trusted about ten times
  // more than the accelerometer, would otherwise pull the tilt towards the
  // previous step's (about 9 degrees at 1 rad/s and 100 Hz).
  const Eigen::Matrix3d r0 = Rotation(x.head<4>());
  const Eigen::Matrix3d rPred = Rotation(xPred.head<4>());

  Vector3 zAcc = acc;
  if (acc.squaredNorm() > 0) zAcc /= acc.norm();

  const Matrix6 s = H * PPred * H.transpose() + Rn;
  Vector3 zMag = Vector3::Zero();
  if (useMag) {
    K = PPred * H.transpose() * s.partialPivLu().inverse();
    // Heading only: the horizontal part of the field, back in the body frame.
    Vector3 mW = rPred * mag;
    mW(2) = 0;
    if (mW.squaredNorm() > 0) mW /= mW.norm();
    zMag = rPred.transpose() * mW;
  } else {
    Matrix6 t = Matrix6::Zero();
    t.block<3, 3>(0, 0) = s.block<3, 3>(0, 0).partialPivLu().inverse();
    K = PPred * H.transpose() * t;
  }

  z << zAcc, zMag;
  x = xPred + K * (z - h);
  normaliseQuaternionPart(x);
  P = (Matrix7::Identity() - K * H) * PPred;

  if (!useMag) {
    // Nothing observes the bias about the vertical without a compass.
    Vector3 bW = r0 * x.tail<3>();
    bW(2) = 0;
    x.tail<3>() = r0.transpose() * bW;
  }
}

}  // namespace velmora
