/*
 * Tracks orientation by integrating the bias-corrected gyroscope rates and pulling the result
 * towards the measured gravity and field directions with a gradient step of fixed size. Each
 * update may first re-level q, then takes the errors and the gradient from that q, applies the
 * step to the gyroscope prediction, and keeps only its tilt. With a compass reading, the reference
 * bx, bz is renewed last, for the next step to compare against.
 */
#include "calc/orientation/MadgwickFilter.h"

#include <cmath>
#include <numbers>

#include "dll/DebugLog.h"
#include "dll/OrientationSettings.h"

namespace velmora {

namespace {

void normalise(double& a, double& b, double& c, double& d) {
  const double n = std::sqrt(a * a + b * b + c * c + d * d);
  if (n != 0.0) {
    a /= n;
    b /= n;
    c /= n;
    d /= n;
  }
}

}  // namespace

// A rotation about the vertical by initialYaw degrees: pi / 360 converts to radians and halves the
// angle, so 90 gives w = z = cos(45°) = 0.707.
MadgwickFilter::MadgwickFilter(const OrientationSettings& settings)
    : q(std::cos(settings.initialYaw * std::numbers::pi / 360.0), 0.0, 0.0,
        std::sin(settings.initialYaw * std::numbers::pi / 360.0)),
      beta(settings.madgwickSettings.gainBeta) {
  MadgwickFilter::setSettings(settings);
}

Quaternion MadgwickFilter::resetOrientation(const ImuInput& in, bool& applied) {
  // Plain fixPosition fits here: it takes its heading with the horizontal field along world x, as
  // does the reference (bx, 0, bz). If it does not apply, q stays as it was.
  const Quaternion r = fixPosition(in, q, applied);
  if (applied) {
    q = r;
  }
  return q;
}

void MadgwickFilter::updateRate(const ImuInput& in) {
  if (rateIncreased(in)) {
    bool applied = false;
    resetOrientation(in, applied);
  }
}

void MadgwickFilter::setSettings(const OrientationSettings& settings) {
  // No scaling by the sampling rate is needed, as update multiplies beta by each sample's dt.
  beta = settings.madgwickSettings.gainBeta;
  maxRate = 0;
}

Quaternion MadgwickFilter::getQuaternion() { return q; }

Quaternion MadgwickFilter::update(const ImuInput& in) {
  updateRate(in);

  double ax = in.acc[0], ay = in.acc[1], az = in.acc[2];
  {
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    if (n != 0.0) {
      ax /= n;
      ay /= n;
      az /= n;
    }
  }
  double mx = 0.0, my = 0.0, mz = 0.0;
  if (in.hasMag) {
    mx = in.mag[0];
    my = in.mag[1];
    mz = in.mag[2];
    const double n = std::sqrt(mx * mx + my * my + mz * mz);
    if (n == 0.0 || n > 1.0) {
      VM_LOG(2, "MARG: avoiding high compass norm=" << n << ", c[" << mx << "," << my << "," << mz
                                                    << "]");
      bx = 1.0;
      bz = 0.0;
    } else {
      mx /= n;
      my /= n;
      mz /= n;
    }
  }
  const double wx = in.gyro[0] - in.gyroBias[0];
  const double wy = in.gyro[1] - in.gyroBias[1];
  const double wz = in.gyro[2] - in.gyroBias[2];
  const double dt = in.dt;
  const double q0 = q.w, q1 = q.x, q2 = q.y, q3 = q.z;

  // Direction errors at the current orientation.
  const double f1 = 2.0 * (q1 * q3 - q0 * q2) - ax;
  const double f2 = 2.0 * (q0 * q1 + q2 * q3) - ay;
  const double f3 = 1.0 - 2.0 * (q1 * q1 + q2 * q2) - az;
  // f4 to f6 compare the reference (bx, 0, bz), turned into the body frame, with the measured
  // field.
  const double f4 = 2.0 * bx * (0.5 - q2 * q2 - q3 * q3) + 2.0 * bz * (q1 * q3 - q0 * q2) - mx;
  const double f5 = 2.0 * bx * (q1 * q2 - q0 * q3) + 2.0 * bz * (q0 * q1 + q2 * q3) - my;
  const double f6 = 2.0 * bx * (q0 * q2 + q1 * q3) + 2.0 * bz * (0.5 - q1 * q1 - q2 * q2) - mz;

  // Gradient: Jacobian transposed times the errors.
  double s0 = -2.0 * q2 * f1 + 2.0 * q1 * f2 - 2.0 * bz * q2 * f4 +
              (2.0 * bz * q1 - 2.0 * bx * q3) * f5 + 2.0 * bx * q2 * f6;
  double s1 = 2.0 * q3 * f1 + 2.0 * q0 * f2 - 4.0 * q1 * f3 + 2.0 * bz * q3 * f4 +
              (2.0 * bx * q2 + 2.0 * bz * q0) * f5 + (2.0 * bx * q3 - 4.0 * bz * q1) * f6;
  double s2 = -2.0 * q0 * f1 + 2.0 * q3 * f2 - 4.0 * q2 * f3 -
              (4.0 * bx * q2 + 2.0 * bz * q0) * f4 + (2.0 * bx * q1 + 2.0 * bz * q3) * f5 +
              (2.0 * bx * q0 - 4.0 * bz * q2) * f6;
  double s3 = 2.0 * q1 * f1 + 2.0 * q2 * f2 + (2.0 * bz * q1 - 4.0 * bx * q3) * f4 +
              (2.0 * bz * q2 - 2.0 * bx * q0) * f5 + 2.0 * bx * q1 * f6;
  // Only the direction of the gradient counts, so the step has size beta * dt however large the
  // error. At the identity with acc (0.6, 0, 0.8) and no compass, f1 = -0.6 gives s2 = 1.2, which
  // becomes 1, and c2 drops by beta * dt. A zero gradient stays zero and corrects nothing.
  normalise(s0, s1, s2, s3);

  // Gyroscope prediction p = q + dt/2 q (0, w).
  double p0 = q0 + dt * (-0.5 * q1 * wx - 0.5 * q2 * wy - 0.5 * q3 * wz);
  double p1 = q1 + dt * (0.5 * q0 * wx + 0.5 * q2 * wz - 0.5 * q3 * wy);
  double p2 = q2 + dt * (0.5 * q0 * wy - 0.5 * q1 * wz + 0.5 * q3 * wx);
  double p3 = q3 + dt * (0.5 * q0 * wz + 0.5 * q1 * wy - 0.5 * q2 * wx);
  // The first-order step lengthens the quaternion: from the identity, wz = 1 and dt = 0.01 give
  // (1, 0, 0, 0.005), slightly over unit length.
  normalise(p0, p1, p2, p3);

  // Corrected orientation.
  double c0 = p0 - beta * dt * s0;
  double c1 = p1 - beta * dt * s1;
  double c2 = p2 - beta * dt * s2;
  double c3 = p3 - beta * dt * s3;
  normalise(c0, c1, c2, c3);

  // Body-frame increment p* c with its part about the body z axis dropped.
  double d0 = p0 * c0 + p1 * c1 + p2 * c2 + p3 * c3;
  double d1 = p0 * c1 - p1 * c0 - p2 * c3 + p3 * c2;
  double d2 = p0 * c2 + p1 * c3 - p2 * c0 - p3 * c1;
  double d3 = 0.0;
  // Dropping d3 shortens the increment, so it is brought back to unit length. A correction purely
  // about body z, such as (0.8, 0, 0, 0.6), becomes the identity and leaves the prediction
  // unchanged.
  normalise(d0, d1, d2, d3);

  // New orientation p d.
  double n0 = p0 * d0 - p1 * d1 - p2 * d2 - p3 * d3;
  double n1 = p0 * d1 + p1 * d0 + p2 * d3 - p3 * d2;
  double n2 = p0 * d2 - p1 * d3 + p2 * d0 + p3 * d1;
  double n3 = p0 * d3 + p1 * d2 - p2 * d1 + p3 * d0;
  normalise(n0, n1, n2, n3);

  if (in.hasMag) {
    // The reference direction follows the field seen from the new orientation.
    const double hx = mx * (1.0 - 2.0 * n2 * n2 - 2.0 * n3 * n3) + 2.0 * my * (n1 * n2 - n0 * n3) +
                      2.0 * mz * (n1 * n3 + n0 * n2);
    const double hy = 2.0 * mx * (n1 * n2 + n0 * n3) + my * (1.0 - 2.0 * n1 * n1 - 2.0 * n3 * n3) +
                      2.0 * mz * (n2 * n3 - n0 * n1);
    const double hz = 2.0 * mx * (n1 * n3 - n0 * n2) + 2.0 * my * (n0 * n1 + n2 * n3) +
                      mz * (1.0 - 2.0 * n1 * n1 - 2.0 * n2 * n2);
    // Only the length of the horizontal part is kept, so its heading is lost: a field of (0.36,
    // 0.48, -0.8) gives bx = 0.6 and bz = -0.8.
    bx = std::sqrt(hx * hx + hy * hy);
    bz = hz;
  }

  q = Quaternion(n0, n1, n2, n3);
  return q;
}

}  // namespace velmora
