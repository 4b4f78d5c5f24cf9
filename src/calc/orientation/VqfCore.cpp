#include "calc/orientation/VqfCore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velmora {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDeg = kPi / 180.0;

double square(double x) { return x * x; }

using Quat = VqfCore::Quat;
using Vec3 = VqfCore::Vec3;

Quat quatMultiply(const Quat& q1, const Quat& q2) {
  return {q1[0] * q2[0] - q1[1] * q2[1] - q1[2] * q2[2] - q1[3] * q2[3],
          q1[0] * q2[1] + q1[1] * q2[0] + q1[2] * q2[3] - q1[3] * q2[2],
          q1[0] * q2[2] - q1[1] * q2[3] + q1[2] * q2[0] + q1[3] * q2[1],
          q1[0] * q2[3] + q1[1] * q2[2] - q1[2] * q2[1] + q1[3] * q2[0]};
}

Vec3 quatRotate(const Quat& q, const Vec3& v) {
  return {(1 - 2 * q[2] * q[2] - 2 * q[3] * q[3]) * v[0] + 2 * v[1] * (q[2] * q[1] - q[0] * q[3]) +
              2 * v[2] * (q[0] * q[2] + q[3] * q[1]),
          2 * v[0] * (q[0] * q[3] + q[2] * q[1]) + v[1] * (1 - 2 * q[1] * q[1] - 2 * q[3] * q[3]) +
              2 * v[2] * (q[2] * q[3] - q[1] * q[0]),
          2 * v[0] * (q[3] * q[1] - q[0] * q[2]) + 2 * v[1] * (q[0] * q[1] + q[3] * q[2]) +
              v[2] * (1 - 2 * q[1] * q[1] - 2 * q[2] * q[2])};
}

template <std::size_t N>
double norm(const std::array<double, N>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

template <std::size_t N>
void normalize(std::array<double, N>& v) {
  const double n = norm(v);
  if (n < kEps) return;
  for (double& x : v) x /= n;
}

void clip(double* v, std::size_t n, double lo, double hi) {
  for (std::size_t i = 0; i < n; ++i) v[i] = std::clamp(v[i], lo, hi);
}

// Second-order low-pass step for one value with state (s0, s1).
double filterStep(double x, const double b[3], const double a[2], double state[2]) {
  const double y = b[0] * x + state[0];
  state[0] = b[1] * x - a[0] * y + state[1];
  state[1] = b[2] * x - a[1] * y;
  return y;
}

// Filters n >= 2 values (state of 2n doubles). While the first state value is
// NaN the filter is starting: the running mean is returned until tau has
// passed, then every value's state is set to the steady state of its mean.
void filterVec(const double* x, std::size_t n, double tau, double ts, const double b[3], const double a[2],
               double* state, double* out) {
  if (std::isnan(state[0])) {
    if (std::isnan(state[1])) {
      state[1] = 0;
      for (std::size_t i = 0; i < n; ++i) state[2 + i] = 0;
    }
    state[1]++;
    for (std::size_t i = 0; i < n; ++i) {
      state[2 + i] += x[i];
      out[i] = state[2 + i] / state[1];
    }
    if (state[1] * ts >= tau) {
      for (std::size_t i = 0; i < n; ++i) {
        state[2 * i] = out[i] * (1 - b[0]);
        state[2 * i + 1] = out[i] * (b[2] - a[1]);
      }
    }
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = filterStep(x[i], b, a, state + 2 * i);
}

// out = a * b (3x3, row-major).
void matMul(const double a[9], const double b[9], double out[9]) {
  double t[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
  std::copy(t, t + 9, out);
}

// out = a * b^T.
void matMulTpsSecond(const double a[9], const double b[9], double out[9]) {
  double t[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      t[3 * r + c] = a[3 * r] * b[3 * c] + a[3 * r + 1] * b[3 * c + 1] + a[3 * r + 2] * b[3 * c + 2];
  std::copy(t, t + 9, out);
}

// out = a^T * b.
void matMulTpsFirst(const double a[9], const double b[9], double out[9]) {
  double t[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t[3 * r + c] = a[r] * b[c] + a[3 + r] * b[3 + c] + a[6 + r] * b[6 + c];
  std::copy(t, t + 9, out);
}

// Adjugate over determinant; a determinant within +-eps gives the zero matrix.
void matInv(const double in[9], double out[9]) {
  const double A = in[4] * in[8] - in[5] * in[7];
  const double D = in[2] * in[7] - in[1] * in[8];
  const double G = in[1] * in[5] - in[2] * in[4];
  const double B = in[5] * in[6] - in[3] * in[8];
  const double E = in[0] * in[8] - in[2] * in[6];
  const double H = in[2] * in[3] - in[0] * in[5];
  const double C = in[3] * in[7] - in[4] * in[6];
  const double F = in[1] * in[6] - in[0] * in[7];
  const double I = in[0] * in[4] - in[1] * in[3];
  const double det = in[0] * A + in[1] * B + in[2] * C;
  if (det >= -kEps && det <= kEps) {
    std::fill(out, out + 9, 0.0);
    return;
  }
  const double r[9] = {A, D, G, B, E, H, C, F, I};
  for (int i = 0; i < 9; ++i) out[i] = r[i] / det;
}

}  // namespace

VqfCore::Params VqfCore::Params::FromSettings(const VQFAlgorithmSettings& s) {
  Params p;
  p.tauAcc = s.tauAcc;
  p.tauMag = s.tauMag;
  p.motionBiasEstEnabled = s.motionBiasEstEnabled;
  p.restBiasEstEnabled = s.restBiasEstEnabled;
  p.magDistRejectionEnabled = s.magDistRejectionEnabled;
  p.biasSigmaInit = s.biasSigmaInit;
  p.biasForgettingTime = s.biasForgettingTime;
  p.biasClip = s.biasClip;
  p.biasSigmaMotion = s.biasSigmaMotion;
  p.biasVerticalForgettingFactor = s.biasVerticalForgettingFactor;
  p.biasSigmaRest = s.biasSigmaRest;
  p.restMinTh = s.restMinTh;
  p.restFilterTau = s.restFilterTau;
  p.restThGyr = s.restThGyr;
  p.restThAcc = s.restThAcc;
  p.magCurrentTau = s.magCurrentTau;
  p.magRefTau = s.magRefTau;
  p.magNormTh = s.magNormTh;
  p.magDipTh = s.magDipTh;
  p.magNewTime = s.magNewTime;
  p.magNewFirstTime = s.magNewFirstTime;
  p.magNewMinGyr = s.magNewMinGyr;
  p.magMinUndisturbedTime = s.magMinUndisturbedTime;
  p.magMaxRejectionTime = s.magMaxRejectionTime;
  p.magRejectionFactor = s.magRejectionFactor;
  return p;
}

VqfCore::VqfCore(double gyrTs, double accTs, double magTs) {
  coeffs.gyrTs = gyrTs;
  coeffs.accTs = accTs > 0 ? accTs : gyrTs;
  coeffs.magTs = magTs > 0 ? magTs : gyrTs;
  setup();
}

void VqfCore::setParams(const Params& p) {
  params = p;
  setup();
}

void VqfCore::setSampleTimes(double gyrTs, double accTs, double magTs) {
  coeffs.gyrTs = gyrTs;
  coeffs.accTs = accTs > 0 ? accTs : gyrTs;
  coeffs.magTs = magTs > 0 ? magTs : gyrTs;
  setup();
}

double VqfCore::gainFromTau(double tau, double ts) {
  if (tau < 0.0) return 0;
  if (tau == 0.0) return 1;
  return 1 - std::exp(-ts / tau);
}

void VqfCore::filterCoeffs(double tau, double ts, double b[3], double a[2]) {
  const double fc = (std::numbers::sqrt2 / (2.0 * kPi)) / tau;
  const double c = std::tan(kPi * fc * ts);
  const double d = c * c + std::numbers::sqrt2 * c + 1;
  const double b0 = c * c / d;
  b[0] = b0;
  b[1] = 2 * b0;
  b[2] = b0;
  a[0] = 2 * (c * c - 1) / d;
  a[1] = (1 - std::numbers::sqrt2 * c + c * c) / d;
}

void VqfCore::setup() {
  filterCoeffs(params.tauAcc, coeffs.accTs, coeffs.accLpB, coeffs.accLpA);
  coeffs.kMag = gainFromTau(params.tauMag, coeffs.magTs);

  coeffs.biasP0 = square(params.biasSigmaInit * 100.0);
  // The bias uncertainty grows from 0 to 0.1 deg/s in biasForgettingTime.
  coeffs.biasV = square(0.1 * 100.0) * coeffs.accTs / params.biasForgettingTime;
  const double pMotion = square(params.biasSigmaMotion * 100.0);
  coeffs.biasMotionW = square(pMotion) / coeffs.biasV + pMotion;
  coeffs.biasVerticalW = coeffs.biasMotionW / std::max(params.biasVerticalForgettingFactor, 1e-10);
  const double pRest = square(params.biasSigmaRest * 100.0);
  coeffs.biasRestW = square(pRest) / coeffs.biasV + pRest;

  filterCoeffs(params.restFilterTau, coeffs.gyrTs, coeffs.restGyrLpB, coeffs.restGyrLpA);
  filterCoeffs(params.restFilterTau, coeffs.accTs, coeffs.restAccLpB, coeffs.restAccLpA);

  coeffs.kMagRef = gainFromTau(params.magRefTau, coeffs.magTs);
  if (params.magCurrentTau > 0) {
    filterCoeffs(params.magCurrentTau, coeffs.magTs, coeffs.magNormDipLpB, coeffs.magNormDipLpA);
  } else {
    std::fill(coeffs.magNormDipLpB, coeffs.magNormDipLpB + 3, kNaN);
    std::fill(coeffs.magNormDipLpA, coeffs.magNormDipLpA + 2, kNaN);
  }
  resetState();
}

void VqfCore::resetState() {
  gyrQuat = {1, 0, 0, 0};
  accQuat = {1, 0, 0, 0};
  delta = 0;
  restDetected = false;
  magDistDetected = true;
  lastAccLp = {0, 0, 0};
  std::fill(std::begin(accLpState), std::end(accLpState), kNaN);
  lastAccCorrAngularRate = 0;
  kMagInit = 1;
  lastMagDisAngle = 0;
  lastMagCorrAngularRate = 0;
  bias = {0, 0, 0};
  std::fill(std::begin(biasP), std::end(biasP), 0.0);
  biasP[0] = biasP[4] = biasP[8] = coeffs.biasP0;
  std::fill(std::begin(motionBiasEstRLpState), std::end(motionBiasEstRLpState), kNaN);
  std::fill(std::begin(motionBiasEstBiasLpState), std::end(motionBiasEstBiasLpState), kNaN);
  restLastSquaredDeviations[0] = restLastSquaredDeviations[1] = 0;
  restT = 0;
  restLastGyrLp = {0, 0, 0};
  std::fill(std::begin(restGyrLpState), std::end(restGyrLpState), kNaN);
  restLastAccLp = {0, 0, 0};
  std::fill(std::begin(restAccLpState), std::end(restAccLpState), kNaN);
  magRefNorm = 0;
  magRefDip = 0;
  magUndisturbedT = 0;
  magRejectT = params.magMaxRejectionTime;
  magCandidateNorm = -1;
  magCandidateDip = 0;
  magCandidateT = 0;
  magNormDip[0] = magNormDip[1] = 0;
  std::fill(std::begin(magNormDipLpState), std::end(magNormDipLpState), kNaN);
}

void VqfCore::update(const Vec3& gyr, const Vec3& acc, const Vec3& mag) {
  updateGyr(gyr);
  updateAcc(acc);
  updateMag(mag);
}

void VqfCore::updateGyr(const Vec3& gyr) {
  if (params.restBiasEstEnabled || params.magDistRejectionEnabled) {
    filterVec(gyr.data(), 3, params.restFilterTau, coeffs.gyrTs, coeffs.restGyrLpB, coeffs.restGyrLpA,
              restGyrLpState, restLastGyrLp.data());
    restLastSquaredDeviations[0] =
        square(gyr[0] - restLastGyrLp[0]) + square(gyr[1] - restLastGyrLp[1]) + square(gyr[2] - restLastGyrLp[2]);
    const double biasClip = params.biasClip * kDeg;
    if (restLastSquaredDeviations[0] >= square(params.restThGyr * kDeg) || std::fabs(restLastGyrLp[0]) > biasClip ||
        std::fabs(restLastGyrLp[1]) > biasClip || std::fabs(restLastGyrLp[2]) > biasClip) {
      restT = 0;
      restDetected = false;
    }
  }

  const Vec3 u = {gyr[0] - bias[0], gyr[1] - bias[1], gyr[2] - bias[2]};
  const double n = norm(u);
  if (n > kEps) {
    const double angle = n * coeffs.gyrTs;
    const double c = std::cos(angle / 2);
    const double s = std::sin(angle / 2) / n;
    gyrQuat = quatMultiply(gyrQuat, {c, s * u[0], s * u[1], s * u[2]});
    normalize(gyrQuat);
  }
}

void VqfCore::updateAcc(const Vec3& acc) {
  if (acc[0] == 0.0 && acc[1] == 0.0 && acc[2] == 0.0) return;

  if (params.restBiasEstEnabled) {
    filterVec(acc.data(), 3, params.restFilterTau, coeffs.accTs, coeffs.restAccLpB, coeffs.restAccLpA,
              restAccLpState, restLastAccLp.data());
    restLastSquaredDeviations[1] =
        square(acc[0] - restLastAccLp[0]) + square(acc[1] - restLastAccLp[1]) + square(acc[2] - restLastAccLp[2]);
    if (restLastSquaredDeviations[1] >= square(params.restThAcc)) {
      restT = 0;
      restDetected = false;
    } else {
      restT += coeffs.accTs;
      if (restT >= params.restMinTh) restDetected = true;
    }
  }

  // Low-pass in the frame that follows the gyroscope integration, so that
  // rotation does not smear the filtered vertical.
  Vec3 accEarth = quatRotate(gyrQuat, acc);
  filterVec(accEarth.data(), 3, params.tauAcc, coeffs.accTs, coeffs.accLpB, coeffs.accLpA, accLpState,
            lastAccLp.data());
  accEarth = quatRotate(accQuat, lastAccLp);
  normalize(accEarth);

  Quat corr;
  const double qw = std::sqrt((accEarth[2] + 1) / 2);
  if (qw > 1e-6) {
    corr = {qw, 0.5 * accEarth[1] / qw, -0.5 * accEarth[0] / qw, 0};
  } else {
    corr = {0, 1, 0, 0};  // correction of nearly 180 degrees
  }
  accQuat = quatMultiply(corr, accQuat);
  normalize(accQuat);
  lastAccCorrAngularRate = std::acos(accEarth[2]) / coeffs.accTs;

  if (!(params.motionBiasEstEnabled || params.restBiasEstEnabled)) return;

  const double biasClip = params.biasClip * kDeg;
  const Quat q = getQuat6D();
  double R[9] = {1 - 2 * square(q[2]) - 2 * square(q[3]),
                 2 * (q[2] * q[1] - q[0] * q[3]),
                 2 * (q[0] * q[2] + q[3] * q[1]),
                 2 * (q[0] * q[3] + q[2] * q[1]),
                 1 - 2 * square(q[1]) - 2 * square(q[3]),
                 2 * (q[2] * q[3] - q[1] * q[0]),
                 2 * (q[3] * q[1] - q[0] * q[2]),
                 2 * (q[0] * q[1] + q[3] * q[2]),
                 1 - 2 * square(q[1]) - 2 * square(q[2])};
  double biasLp[2] = {R[0] * bias[0] + R[1] * bias[1] + R[2] * bias[2],
                      R[3] * bias[0] + R[4] * bias[1] + R[5] * bias[2]};
  filterVec(R, 9, params.tauAcc, coeffs.accTs, coeffs.accLpB, coeffs.accLpA, motionBiasEstRLpState, R);
  filterVec(biasLp, 2, params.tauAcc, coeffs.accTs, coeffs.accLpB, coeffs.accLpA, motionBiasEstBiasLpState,
            biasLp);

  double w[3];
  double e[3];
  if (restDetected && params.restBiasEstEnabled) {
    for (int i = 0; i < 3; ++i) e[i] = restLastGyrLp[i] - bias[i];
    std::fill(R, R + 9, 0.0);
    R[0] = R[4] = R[8] = 1.0;
    std::fill(w, w + 3, coeffs.biasRestW);
  } else if (params.motionBiasEstEnabled) {
    e[0] = -accEarth[1] / coeffs.accTs + biasLp[0] - R[0] * bias[0] - R[1] * bias[1] - R[2] * bias[2];
    e[1] = accEarth[0] / coeffs.accTs + biasLp[1] - R[3] * bias[0] - R[4] * bias[1] - R[5] * bias[2];
    e[2] = -R[6] * bias[0] - R[7] * bias[1] - R[8] * bias[2];
    w[0] = w[1] = coeffs.biasMotionW;
    w[2] = coeffs.biasVerticalW;
  } else {
    std::fill(w, w + 3, -1.0);
    std::fill(e, e + 3, 0.0);
  }

  // The uncertainty grows also when no measurement follows.
  for (int i : {0, 4, 8})
    if (biasP[i] < coeffs.biasP0) biasP[i] += coeffs.biasV;

  if (w[0] >= 0) {
    clip(e, 3, -biasClip, biasClip);
    double K[9];
    matMulTpsSecond(biasP, R, K);  // P R^T
    matMul(R, K, K);               // R P R^T
    K[0] += w[0];
    K[4] += w[1];
    K[8] += w[2];
    matInv(K, K);                  // (W + R P R^T)^-1
    matMulTpsFirst(R, K, K);       // R^T (...)^-1
    matMul(biasP, K, K);           // P R^T (...)^-1
    for (int i = 0; i < 3; ++i) bias[i] += K[3 * i] * e[0] + K[3 * i + 1] * e[1] + K[3 * i + 2] * e[2];
    matMul(K, R, K);
    matMul(K, biasP, K);
    for (int i = 0; i < 9; ++i) biasP[i] -= K[i];
    clip(bias.data(), 3, -biasClip, biasClip);
  }
}

void VqfCore::updateMag(const Vec3& mag) {
  if (mag[0] == 0.0 && mag[1] == 0.0 && mag[2] == 0.0) return;

  const Vec3 magEarth = quatRotate(getQuat6D(), mag);

  if (params.magDistRejectionEnabled) {
    magNormDip[0] = norm(magEarth);
    magNormDip[1] = -std::asin(magEarth[2] / magNormDip[0]);
    if (params.magCurrentTau > 0) {
      filterVec(magNormDip, 2, params.magCurrentTau, coeffs.magTs, coeffs.magNormDipLpB, coeffs.magNormDipLpA,
                magNormDipLpState, magNormDip);
    }

    // Disturbance detection against the reference field.
    if (std::fabs(magNormDip[0] - magRefNorm) < params.magNormTh * magRefNorm &&
        std::fabs(magNormDip[1] - magRefDip) < params.magDipTh * kDeg) {
      magUndisturbedT += coeffs.magTs;
      if (magUndisturbedT >= params.magMinUndisturbedTime) {
        magDistDetected = false;
        magRefNorm += coeffs.kMagRef * (magNormDip[0] - magRefNorm);
        magRefDip += coeffs.kMagRef * (magNormDip[1] - magRefDip);
      }
    } else {
      magUndisturbedT = 0;
      magDistDetected = true;
    }

    // Acceptance of a new homogeneous field.
    if (std::fabs(magNormDip[0] - magCandidateNorm) < params.magNormTh * magCandidateNorm &&
        std::fabs(magNormDip[1] - magCandidateDip) < params.magDipTh * kDeg) {
      if (norm(restLastGyrLp) >= params.magNewMinGyr * kDeg) magCandidateT += coeffs.magTs;
      magCandidateNorm += coeffs.kMagRef * (magNormDip[0] - magCandidateNorm);
      magCandidateDip += coeffs.kMagRef * (magNormDip[1] - magCandidateDip);
      if (magDistDetected && (magCandidateT >= params.magNewTime ||
                              (magRefNorm == 0.0 && magCandidateT >= params.magNewFirstTime))) {
        magRefNorm = magCandidateNorm;
        magRefDip = magCandidateDip;
        magDistDetected = false;
        magUndisturbedT = params.magMinUndisturbedTime;
      }
    } else {
      magCandidateT = 0;
      magCandidateNorm = magNormDip[0];
      magCandidateDip = magNormDip[1];
    }
  }

  lastMagDisAngle = std::atan2(magEarth[0], magEarth[1]) - delta;
  if (lastMagDisAngle > kPi) {
    lastMagDisAngle -= 2 * kPi;
  } else if (lastMagDisAngle < -kPi) {
    lastMagDisAngle += 2 * kPi;
  }

  double k = coeffs.kMag;
  if (params.magDistRejectionEnabled) {
    if (magDistDetected) {
      if (magRejectT <= params.magMaxRejectionTime) {
        magRejectT += coeffs.magTs;
        k = 0;
      } else {
        k /= params.magRejectionFactor;
      }
    } else {
      magRejectT = std::max(magRejectT - params.magRejectionFactor * coeffs.magTs, 0.0);
    }
  }

  // Fast start: gains of at least 1, 1/2, 1/3, ... until the time constant is reached.
  if (kMagInit != 0.0) {
    if (k < kMagInit) k = kMagInit;
    kMagInit = kMagInit / (kMagInit + 1);
    if (kMagInit * params.tauMag < coeffs.magTs) kMagInit = 0.0;
  }

  delta += k * lastMagDisAngle;
  lastMagCorrAngularRate = k * lastMagDisAngle / coeffs.magTs;
  if (delta > kPi) {
    delta -= 2 * kPi;
  } else if (delta < -kPi) {
    delta += 2 * kPi;
  }
}

void VqfCore::setOrientation(const Quat& q) {
  const double c = std::cos(delta / 2);
  const double s = std::sin(delta / 2);
  const Quat headingInverse = {c, 0, 0, -s};
  const Quat gyrInverse = {gyrQuat[0], -gyrQuat[1], -gyrQuat[2], -gyrQuat[3]};
  accQuat = quatMultiply(quatMultiply(headingInverse, q), gyrInverse);
  normalize(accQuat);
}

Quat VqfCore::getQuat6D() const { return quatMultiply(accQuat, gyrQuat); }

Quat VqfCore::getQuaternion() const {
  const Quat q = getQuat6D();
  const double c = std::cos(delta / 2);
  const double s = std::sin(delta / 2);
  return {c * q[0] - s * q[3], c * q[1] - s * q[2], c * q[2] + s * q[1], c * q[3] + s * q[0]};
}

}  // namespace velmora
