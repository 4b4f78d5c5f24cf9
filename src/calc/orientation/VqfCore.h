#pragma once
// The VQF orientation algorithm: strapdown gyroscope integration (qG),
// inclination correction from the low-pass filtered accelerometer (qA),
// heading correction from the magnetometer (delta), rest detection, gyroscope
// bias estimation at rest and in motion, and magnetic disturbance rejection.
// World frame: z up, magnetic north along +y. Output qH * qA * qG.

#include <array>
#include <limits>

#include "dll/OrientationSettings.h"

namespace velmora {

class VqfCore {
public:
  using Vec3 = std::array<double, 3>;
  using Quat = std::array<double, 4>;  // w, x, y, z

  // Second-order low-pass coefficients: b0, b1, b2 and a1, a2 (a0 = 1).
  struct LowPass {
    double b[3]{};
    double a[2]{};
  };

  // Sample times in s; an accelerometer or magnetometer time <= 0 takes the
  // gyroscope's. Parameters are the settings' defaults.
  VqfCore(double gyrTs, double accTs = -1.0, double magTs = -1.0);

  // Stores the parameters, recomputes the coefficients and resets the state.
  void setParams(const VQFAlgorithmSettings& params);
  void setSampleTimes(double gyrTs, double accTs, double magTs);

  // Gyroscope in rad/s. An all-zero accelerometer or magnetometer skips its step.
  void update(const Vec3& gyr, const Vec3& acc, const Vec3& mag);
  void updateGyr(const Vec3& gyr);
  void updateAcc(const Vec3& acc);
  void updateMag(const Vec3& mag);

  Quat getQuaternion() const;  // qH * qA * qG
  Quat getQuat3D() const { return state.gyrQuat; }
  Quat getQuat6D() const;  // qA * qG
  void setInclination(const Quat& q) {
    state.accQuat = q;
    state.quat6DKnown = false;
  }
  // Writes qA = qH^-1 * q * qG^-1, so that getQuaternion() gives q; qG, delta
  // and everything else stay. Equals setInclination right after a reset.
  void setOrientation(const Quat& q);

  double getDelta() const { return state.delta; }
  Vec3 getBiasEstimate() const { return state.bias; }
  bool getRestDetected() const { return state.restDetected; }
  bool getMagDistDetected() const { return state.magDistDetected; }
  double getGyrTs() const { return coeffs.gyrTs; }
  double getLastMagCorrection() const { return state.lastMagCorrAngularRate * coeffs.magTs; }
  const VQFAlgorithmSettings& getParams() const { return params; }

  // Helpers of the algorithm, public for tests.
  static double gainFromTau(double tau, double ts);
  // Butterworth low-pass for time constant tau; for tau below half the sample
  // time (zero and negative included) the input passes through unchanged.
  static LowPass filterCoeffs(double tau, double ts);

private:
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  struct Coefficients {
    double gyrTs = 1.0, accTs = 1.0, magTs = 1.0;
    LowPass accLp;
    double kMag = 0, kMagRef = 0;
    double biasP0 = 0, biasV = 0, biasMotionW = 0, biasVerticalW = 0, biasRestW = 0;
    LowPass restGyrLp;
    LowPass restAccLp;
    LowPass magNormDipLp;  // all NaN when magCurrentTau <= 0 (no filtering)
  };

  // Everything that evolves with the samples. A reset is a fresh State: the
  // member initialisers are the reset values, except the two that depend on
  // the parameters, which the constructor takes.
  struct State {
    State(double biasP0, double magMaxRejectionTime);

    Quat gyrQuat{1, 0, 0, 0};
    Quat accQuat{1, 0, 0, 0};
    // accQuat * gyrQuat as the accelerometer step left them, for the
    // magnetometer step and the output, which would each work it out again
    // (bench_versatile_filter BM_Core); forgotten when either changes.
    Quat quat6D{1, 0, 0, 0};
    bool quat6DKnown = false;
    double delta = 0;
    bool restDetected = false;
    bool magDistDetected = true;
    Vec3 lastAccLp{};
    double accLpState[6]{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    double kMagInit = 1;
    double lastMagDisAngle = 0;
    double lastMagCorrAngularRate = 0;
    Vec3 bias{};
    double biasP[9]{};  // P0 on the diagonal
    double motionBiasEstRLpState[18]{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN,
                                     kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    double motionBiasEstBiasLpState[4]{kNaN, kNaN, kNaN, kNaN};
    double restLastSquaredDeviations[2]{};
    double restT = 0;
    Vec3 restLastGyrLp{};
    double restGyrLpState[6]{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    Vec3 restLastAccLp{};
    double restAccLpState[6]{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    double magRefNorm = 0, magRefDip = 0;
    double magUndisturbedT = 0;
    double magRejectT;  // magMaxRejectionTime
    double magCandidateNorm = -1, magCandidateDip = 0, magCandidateT = 0;
    double magNormDip[2]{};
    double magNormDipLpState[4]{kNaN, kNaN, kNaN, kNaN};
  };

  void setup();

  VQFAlgorithmSettings params;
  Coefficients coeffs;
  State state{0.0, 0.0};
};

}  // namespace velmora
