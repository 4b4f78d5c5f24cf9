#pragma once
// Quaternion complementary filter: the core of the Valenti filter. The
// gyroscope predicts, then a tilt-only correction from the accelerometer and a
// heading-only correction from the compass are blended in by per-step gains
// given at 200 Hz (scaled by 200 * dt). The helper functions are shared with
// dead reckoning, which uses them to turn body vectors into the world frame.

namespace velmora::imu_tools {

class ComplementaryFilter {
public:
  ComplementaryFilter() = default;
  ComplementaryFilter(const ComplementaryFilter&) = default;
  ComplementaryFilter& operator=(const ComplementaryFilter&) = default;
  virtual ~ComplementaryFilter() = default;

  // Accept 0 <= gain <= 1 (true); anything else, NaN included, keeps the old gain.
  bool setAccelGain(double gain);
  bool setCompassGain(double gain);
  void setAdaptiveGainEnabled(bool enabled);
  void setGravity(double gravity);

  double getAccelGain() const { return accelGain_; }
  double getCompassGain() const { return compassGain_; }
  bool getAdaptiveGainEnabled() const { return adaptive_; }

  // Orientation body to world (the state holds its conjugate).
  void setOrientation(double w, double x, double y, double z);
  void getOrientation(double& w, double& x, double& y, double& z) const;

  // One step: accelerometer m/s², rates rad/s (bias removed), compass any unit.
  void update(double ax, double ay, double az, double wx, double wy, double wz, double mx,
              double my, double mz, bool useCompass, double dt);

  // Factor of the accelerometer gain for a reading of magnitude |a|: 1 near
  // gravity, falling linearly to 0 between 10 % and 20 % away from it.
  double getAdaptiveGain(double ax, double ay, double az) const;

private:
  double accelGain_ = 0.01;
  double compassGain_ = 0.01;
  bool adaptive_ = true;
  double p0_ = 1.0, p1_ = 0.0, p2_ = 0.0, p3_ = 0.0;  // world to body
  double gravity_ = 9.80665;
};

void unitVector(double& x, double& y, double& z);
void unitQuaternion(double& w, double& x, double& y, double& z);
void conjugate(double pw, double px, double py, double pz, double& w, double& x, double& y,
               double& z);
// Hamilton product p q.
void multiply(double pw, double px, double py, double pz, double qw, double qx, double qy,
              double qz, double& w, double& x, double& y, double& z);
// R(q) v.
void rotateVector(double vx, double vy, double vz, double qw, double qx, double qy, double qz,
                  double& x, double& y, double& z);
// q (0, v) q*, all four components.
void rotateByQuaternion(double qw, double qx, double qy, double qz, double vx, double vy, double vz,
                        double& w, double& x, double& y, double& z);
// The rotation that brings the measured gravity, seen from p, onto the
// vertical (no part about the vertical). Returns false, leaving the identity,
// when that rotation is undefined (gravity predicted exactly downwards, or a
// reading that gives no direction).
bool accelCorrection(double ax, double ay, double az, double pw, double px, double py, double pz,
                     double& dw, double& dx, double& dy, double& dz);
// The rotation about the vertical that brings the horizontal field, seen from
// p, onto the x axis. Returns false, leaving the identity, when it is undefined
// (no horizontal part, or the field exactly along -x).
bool compassCorrection(double mx, double my, double mz, double pw, double px, double py, double pz,
                       double& dw, double& dx, double& dy, double& dz);
// Blends a correction with the identity by gain * 200 * dt, then normalises.
void blendCorrection(double gain, double dt, double& dw, double& dx, double& dy, double& dz);

}  // namespace velmora::imu_tools
