#pragma once
// The VQF orientation algorithm: strapdown gyroscope integration (qG),
// inclination correction from the low-pass filtered accelerometer (qA),
// heading correction from the magnetometer (delta), rest detection, gyroscope
// bias estimation at rest and in motion, and magnetic disturbance rejection.
// World frame: z up, magnetic north along +y. Output qH * qA * qG.

#include <array>

#include "dll/OrientationSettings.h"

namespace velmora {

class VqfCore {
 public:
  using Vec3 = std::array<double, 3>;
  using Quat = std::array<double, 4>;  // w, x, y, z

  struct Params {
    double tauAcc = 3.0;
    double tauMag = 9.0;
    bool motionBiasEstEnabled = true;
    bool restBiasEstEnabled = true;
    bool magDistRejectionEnabled = true;
    double biasSigmaInit = 0.5;
    double biasForgettingTime = 100.0;
    double biasClip = 2.0;
    double biasSigmaMotion = 0.1;
    double biasVerticalForgettingFactor = 0.0001;
    double biasSigmaRest = 0.03;
    double restMinTh = 1.5;
    double restFilterTau = 0.5;
    double restThGyr = 2.0;
    double restThAcc = 0.5;
    double magCurrentTau = 0.05;
    double magRefTau = 20.0;
    double magNormTh = 0.1;
    double magDipTh = 10.0;
    double magNewTime = 20.0;
    double magNewFirstTime = 5.0;
    double magNewMinGyr = 20.0;
    double magMinUndisturbedTime = 0.5;
    double magMaxRejectionTime = 60.0;
    double magRejectionFactor = 2.0;

    static Params FromSettings(const VQFAlgorithmSettings& s);
  };

  // Sample times in s; an accelerometer or magnetometer time <= 0 takes the
  // gyroscope's.
  VqfCore(double gyrTs, double accTs = -1.0, double magTs = -1.0);

  void setParams(const Params& params);
  void setSampleTimes(double gyrTs, double accTs, double magTs);

  // Gyroscope in rad/s. An all-zero accelerometer or magnetometer skips its step.
  void update(const Vec3& gyr, const Vec3& acc, const Vec3& mag);
  void updateGyr(const Vec3& gyr);
  void updateAcc(const Vec3& acc);
  void updateMag(const Vec3& mag);

  Quat getQuaternion() const;  // qH * qA * qG
  Quat getQuat3D() const { return gyrQuat; }
  Quat getQuat6D() const;      // qA * qG
  void setInclination(const Quat& q) { accQuat = q; }
  // Writes qA = qH^-1 * q * qG^-1, so that getQuaternion() gives q; qG, delta
  // and everything else stay. Equals setInclination right after a reset.
  void setOrientation(const Quat& q);

  double getDelta() const { return delta; }
  Vec3 getBiasEstimate() const { return bias; }
  bool getRestDetected() const { return restDetected; }
  bool getMagDistDetected() const { return magDistDetected; }
  double getGyrTs() const { return coeffs.gyrTs; }
  double getLastMagCorrection() const { return lastMagCorrAngularRate * coeffs.magTs; }
  const Params& getParams() const { return params; }

  // Helpers of the algorithm, public for tests.
  static double gainFromTau(double tau, double ts);
  static void filterCoeffs(double tau, double ts, double b[3], double a[2]);

 private:
  struct Coefficients {
    double gyrTs = 1.0, accTs = 1.0, magTs = 1.0;
    double accLpB[3]{}, accLpA[2]{};
    double kMag = 0, kMagRef = 0;
    double biasP0 = 0, biasV = 0, biasMotionW = 0, biasVerticalW = 0, biasRestW = 0;
    double restGyrLpB[3]{}, restGyrLpA[2]{};
    double restAccLpB[3]{}, restAccLpA[2]{};
    double magNormDipLpB[3]{}, magNormDipLpA[2]{};
  };

  void setup();
  void resetState();

  Params params;
  Coefficients coeffs;

  // State.
  Quat gyrQuat{1, 0, 0, 0};
  Quat accQuat{1, 0, 0, 0};
  double delta = 0;
  bool restDetected = false;
  bool magDistDetected = true;
  Vec3 lastAccLp{};
  double accLpState[6]{};
  double lastAccCorrAngularRate = 0;
  double kMagInit = 1;
  double lastMagDisAngle = 0;
  double lastMagCorrAngularRate = 0;
  Vec3 bias{};
  double biasP[9]{};
  double motionBiasEstRLpState[18]{};
  double motionBiasEstBiasLpState[4]{};
  double restLastSquaredDeviations[2]{};
  double restT = 0;
  Vec3 restLastGyrLp{};
  double restGyrLpState[6]{};
  Vec3 restLastAccLp{};
  double restAccLpState[6]{};
  double magRefNorm = 0, magRefDip = 0;
  double magUndisturbedT = 0;
  double magRejectT = 0;
  double magCandidateNorm = -1, magCandidateDip = 0, magCandidateT = 0;
  double magNormDip[2]{};
  double magNormDipLpState[4]{};
};

}  // namespace velmora
