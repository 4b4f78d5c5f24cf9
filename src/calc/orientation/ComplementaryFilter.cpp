#include "calc/orientation/ComplementaryFilter.h"

#include <cmath>

#include "data/AlwaysInline.h"

namespace velmora::imu_tools {

namespace {

bool allFinite(double a, double b, double c, double d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

void identity(double& w, double& x, double& y, double& z) {
  w = 1.0;
  x = y = z = 0.0;
}

// The helpers' bodies, inlined into the filter's step, which calls them
// once a sample each: the same operations in the same order, without a call
// and the arguments' round trip through memory (bench_orientation
// BM_LookupAndUpdate/algorithm:1). The exported helpers below (dead
// reckoning's) are these same bodies.
VM_ALWAYS_INLINE void unitVectorIn(double& x, double& y, double& z) {
  const double n = std::sqrt(x * x + y * y + z * z);
  if (n != 0.0) {
    x /= n;
    y /= n;
    z /= n;
  }
}

VM_ALWAYS_INLINE void unitQuaternionIn(double& w, double& x, double& y, double& z) {
  const double n = std::sqrt(w * w + x * x + y * y + z * z);
  if (n != 0.0) {
    w /= n;
    x /= n;
    y /= n;
    z /= n;
  }
}

VM_ALWAYS_INLINE void conjugateIn(double pw, double px, double py, double pz, double& w, double& x,
                                  double& y, double& z) {
  w = pw;
  x = -px;
  y = -py;
  z = -pz;
}

VM_ALWAYS_INLINE void multiplyIn(double p0, double p1, double p2, double p3, double q0, double q1,
                                 double q2, double q3, double& w, double& x, double& y, double& z) {
  w = p0 * q0 - p1 * q1 - p2 * q2 - p3 * q3;
  x = p0 * q1 + p1 * q0 + p2 * q3 - p3 * q2;
  y = p0 * q2 - p1 * q3 + p2 * q0 + p3 * q1;
  z = p0 * q3 + p1 * q2 - p2 * q1 + p3 * q0;
}

VM_ALWAYS_INLINE void rotateVectorIn(double vx, double vy, double vz, double w, double qx,
                                     double qy, double qz, double& x, double& y, double& z) {
  const double ww = w * w, xx = qx * qx, yy = qy * qy, zz = qz * qz;
  x = (ww + xx - yy - zz) * vx + 2.0 * (qx * qy - w * qz) * vy + 2.0 * (qx * qz + w * qy) * vz;
  y = 2.0 * (qx * qy + w * qz) * vx + (ww - xx + yy - zz) * vy + 2.0 * (qy * qz - w * qx) * vz;
  z = 2.0 * (qx * qz - w * qy) * vx + 2.0 * (qy * qz + w * qx) * vy + (ww - xx - yy + zz) * vz;
}

VM_ALWAYS_INLINE void rotateByQuaternionIn(double qw, double qx, double qy, double qz, double vx,
                                           double vy, double vz, double& w, double& x, double& y,
                                           double& z) {
  double t0, t1, t2, t3;
  multiplyIn(qw, qx, qy, qz, 0.0, vx, vy, vz, t0, t1, t2, t3);
  multiplyIn(t0, t1, t2, t3, qw, -qx, -qy, -qz, w, x, y, z);
}

VM_ALWAYS_INLINE bool accelCorrectionIn(double ax, double ay, double az, double pw, double px,
                                        double py, double pz, double& dw, double& dx, double& dy,
                                        double& dz) {
  unitVectorIn(ax, ay, az);
  double gx, gy, gz;
  rotateVectorIn(ax, ay, az, pw, -px, -py, -pz, gx, gy, gz);
  const double d = std::sqrt((gz + 1.0) / 2.0);
  // Gravity predicted straight down (d = 0) has no shortest rotation to the
  // vertical; a NaN here would poison the state for good. Skip the correction.
  if (d > 0.0) {
    dw = d;
    dx = -gy / (2.0 * d);
    dy = gx / (2.0 * d);
    dz = 0.0;
    if (allFinite(dw, dx, dy, dz)) {
      return true;
    }
  }
  identity(dw, dx, dy, dz);
  return false;
}

VM_ALWAYS_INLINE bool compassCorrectionIn(double mx, double my, double mz, double pw, double px,
                                          double py, double pz, double& dw, double& dx, double& dy,
                                          double& dz) {
  double lx, ly, lz;
  rotateVectorIn(mx, my, mz, pw, -px, -py, -pz, lx, ly, lz);
  const double gamma = lx * lx + ly * ly;
  const double beta = std::sqrt(gamma + lx * std::sqrt(gamma));
  // No horizontal field (gamma = 0) or a field exactly along -x (beta = 0):
  // the heading correction is undefined; skip it rather than divide 0 by 0.
  if (gamma > 0.0 && beta > 0.0) {
    dw = beta / std::sqrt(2.0 * gamma);
    dx = 0.0;
    dy = 0.0;
    dz = ly / (std::sqrt(2.0) * beta);
    if (allFinite(dw, dx, dy, dz)) {
      return true;
    }
  }
  identity(dw, dx, dy, dz);
  return false;
}

VM_ALWAYS_INLINE void blendCorrectionIn(double gain, double dt, double& dw, double& dx, double& dy,
                                        double& dz) {
  const double c = gain * 200.0 * dt;
  dw = (1.0 - c) + c * dw;
  dx *= c;
  dy *= c;
  dz *= c;
  unitQuaternionIn(dw, dx, dy, dz);
}

}  // namespace

bool ComplementaryFilter::setAccelGain(double gain) {
  if (gain >= 0.0 && gain <= 1.0) {
    accelGain_ = gain;
    return true;
  }
  return false;
}

bool ComplementaryFilter::setCompassGain(double gain) {
  if (gain >= 0.0 && gain <= 1.0) {
    compassGain_ = gain;
    return true;
  }
  return false;
}

void ComplementaryFilter::setAdaptiveGainEnabled(bool enabled) { adaptive_ = enabled; }

void ComplementaryFilter::setGravity(double gravity) { gravity_ = gravity; }

void ComplementaryFilter::setOrientation(double w, double x, double y, double z) {
  p0_ = w;
  p1_ = -x;
  p2_ = -y;
  p3_ = -z;
}

void ComplementaryFilter::getOrientation(double& w, double& x, double& y, double& z) const {
  w = p0_;
  x = -p1_;
  y = -p2_;
  z = -p3_;
}

double ComplementaryFilter::getAdaptiveGain(double ax, double ay, double az) const {
  const double norm = std::sqrt(ax * ax + ay * ay + az * az);
  const double e = std::fabs(norm - gravity_) / gravity_;
  if (e < 0.1) {
    return 1.0;
  }
  if (e < 0.2) {
    return 2.0 - 10.0 * e;
  }
  return 0.0;  // also for e not a number
}

void ComplementaryFilter::update(double ax, double ay, double az, double wx, double wy, double wz,
                                 double mx, double my, double mz, bool useCompass, double dt) {
  // Prediction of the world-to-body rotation.
  const double h = dt / 2.0;
  double q0 = p0_ + h * (wx * p1_ + wy * p2_ + wz * p3_);
  double q1 = p1_ + h * (-wx * p0_ - wy * p3_ + wz * p2_);
  double q2 = p2_ + h * (wx * p3_ - wy * p0_ - wz * p1_);
  double q3 = p3_ + h * (wy * p1_ - wx * p2_ - wz * p0_);
  unitQuaternionIn(q0, q1, q2, q3);

  // Tilt correction from the accelerometer.
  double d0, d1, d2, d3;
  accelCorrectionIn(ax, ay, az, q0, q1, q2, q3, d0, d1, d2, d3);
  const double gain = adaptive_ ? getAdaptiveGain(ax, ay, az) * accelGain_ : accelGain_;
  blendCorrectionIn(gain, dt, d0, d1, d2, d3);
  double r0, r1, r2, r3;
  multiplyIn(q0, q1, q2, q3, d0, d1, d2, d3, r0, r1, r2, r3);

  // Heading correction from the compass.
  if (useCompass) {
    double m0, m1, m2, m3;
    compassCorrectionIn(mx, my, mz, r0, r1, r2, r3, m0, m1, m2, m3);
    blendCorrectionIn(compassGain_, dt, m0, m1, m2, m3);
    const double s0 = r0, s1 = r1, s2 = r2, s3 = r3;
    multiplyIn(s0, s1, s2, s3, m0, m1, m2, m3, r0, r1, r2, r3);
  }

  unitQuaternionIn(r0, r1, r2, r3);
  p0_ = r0;
  p1_ = r1;
  p2_ = r2;
  p3_ = r3;
}

void unitVector(double& x, double& y, double& z) { unitVectorIn(x, y, z); }

void unitQuaternion(double& w, double& x, double& y, double& z) { unitQuaternionIn(w, x, y, z); }

void conjugate(double pw, double px, double py, double pz, double& w, double& x, double& y,
               double& z) {
  conjugateIn(pw, px, py, pz, w, x, y, z);
}

void multiply(double p0, double p1, double p2, double p3, double q0, double q1, double q2,
              double q3, double& w, double& x, double& y, double& z) {
  multiplyIn(p0, p1, p2, p3, q0, q1, q2, q3, w, x, y, z);
}

void rotateVector(double vx, double vy, double vz, double w, double qx, double qy, double qz,
                  double& x, double& y, double& z) {
  rotateVectorIn(vx, vy, vz, w, qx, qy, qz, x, y, z);
}

void rotateByQuaternion(double qw, double qx, double qy, double qz, double vx, double vy, double vz,
                        double& w, double& x, double& y, double& z) {
  rotateByQuaternionIn(qw, qx, qy, qz, vx, vy, vz, w, x, y, z);
}

bool accelCorrection(double ax, double ay, double az, double pw, double px, double py, double pz,
                     double& dw, double& dx, double& dy, double& dz) {
  return accelCorrectionIn(ax, ay, az, pw, px, py, pz, dw, dx, dy, dz);
}

bool compassCorrection(double mx, double my, double mz, double pw, double px, double py, double pz,
                       double& dw, double& dx, double& dy, double& dz) {
  return compassCorrectionIn(mx, my, mz, pw, px, py, pz, dw, dx, dy, dz);
}

void blendCorrection(double gain, double dt, double& dw, double& dx, double& dy, double& dz) {
  blendCorrectionIn(gain, dt, dw, dx, dy, dz);
}

}  // namespace velmora::imu_tools
