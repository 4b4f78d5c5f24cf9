/*
 * Estimates an orientation in three steps per sample over one shared state: the gyroscope step
 * integrates gyrQuat, the accelerometer step tilts accQuat until the measured vertical points up
 * and then refines the gyroscope bias with a small Kalman filter, and the magnetometer step turns
 * the heading angle delta. The order matters, since the accelerometer step rotates with the
 * gyrQuat just integrated and the magnetometer step with the tilt just corrected. Rest detection
 * is shared too: both inertial steps can end a rest, but only the accelerometer step can begin
 * one. Coefficients come from the parameters and sample times in setup, which also restarts the
 * whole state.
 */
#include "calc/orientation/VqfCore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "data/AlwaysInline.h"

namespace velmora {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kDeg = kPi / 180.0;

double square(double x) { return x * x; }

using Quat = VqfCore::Quat;
using Vec3 = VqfCore::Vec3;

// The small quaternion, vector and matrix steps below are built into the
// update steps (VM_ALWAYS_INLINE): in the library's unity batch the compiler
// otherwise calls them, each result a round trip through memory, and the core
// took the published reference's time instead of less (bench_versatile_filter
// BM_Core).

VM_ALWAYS_INLINE Quat quatMultiply(const Quat& q1, const Quat& q2) {
  // Hamilton product: the result applies q2 first and q1 after it. Body-frame increments therefore
  // go on the right (updateGyr) and earth-frame corrections on the left (updateAcc).
  return {q1[0] * q2[0] - q1[1] * q2[1] - q1[2] * q2[2] - q1[3] * q2[3],
          q1[0] * q2[1] + q1[1] * q2[0] + q1[2] * q2[3] - q1[3] * q2[2],
          q1[0] * q2[2] - q1[1] * q2[3] + q1[2] * q2[0] + q1[3] * q2[1],
          q1[0] * q2[3] + q1[1] * q2[2] - q1[2] * q2[1] + q1[3] * q2[0]};
}

// Holds for unit quaternions only, which is why the steps normalise after each product they store.
// With w = z = sqrt(1/2), a quarter turn about z, (1, 0, 0) becomes (0, 1, 0).
VM_ALWAYS_INLINE Vec3 quatRotate(const Quat& q, const Vec3& v) {
  return {(1 - 2 * q[2] * q[2] - 2 * q[3] * q[3]) * v[0] + 2 * v[1] * (q[2] * q[1] - q[0] * q[3]) +
              2 * v[2] * (q[0] * q[2] + q[3] * q[1]),
          2 * v[0] * (q[0] * q[3] + q[2] * q[1]) + v[1] * (1 - 2 * q[1] * q[1] - 2 * q[3] * q[3]) +
              2 * v[2] * (q[2] * q[3] - q[1] * q[0]),
          2 * v[0] * (q[3] * q[1] - q[0] * q[2]) + 2 * v[1] * (q[0] * q[1] + q[3] * q[2]) +
              v[2] * (1 - 2 * q[1] * q[1] - 2 * q[2] * q[2])};
}

template <std::size_t N>
VM_ALWAYS_INLINE double norm(const std::array<double, N>& v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

template <std::size_t N>
VM_ALWAYS_INLINE void normalize(std::array<double, N>& v) {
  const double n = norm(v);
  // A vector of nearly no length is left as it is instead of being blown up by the division.
  if (n < kEps) return;
  for (double& x : v) x /= n;
}

VM_ALWAYS_INLINE void clip(double* v, std::size_t n, double lo, double hi) {
  for (std::size_t i = 0; i < n; ++i) v[i] = std::clamp(v[i], lo, hi);
}

// Second-order low-pass step for one value with state (s0, s1).
VM_ALWAYS_INLINE double filterStep(double x, const VqfCore::LowPass& lp, double state[2]) {
  const double y = lp.b[0] * x + state[0];
  // state[0] takes the old state[1], so it has to be written before state[1] is.
  state[0] = lp.b[1] * x - lp.a[0] * y + state[1];
  state[1] = lp.b[2] * x - lp.a[1] * y;
  return y;
}

// Filters N >= 2 values (state of 2N doubles); x and out may be the same
// array. While the first state value is NaN the filter is starting: the
// running mean is returned until tau has passed, then every value's state is
// set to the steady state of its mean.
template <std::size_t N>
VM_ALWAYS_INLINE void filterVec(const double* x, double tau, double ts, const VqfCore::LowPass& lp,
                                double* state, double* out) {
  static_assert(N >= 2, "the start-up count and sums need two state values");
  // During start-up state[0] stays NaN as the marker, state[1] counts the samples and the sums
  // begin at state[2]; the marker goes away only when the steady state is written below.
  if (std::isnan(state[0])) [[unlikely]] {
    if (std::isnan(state[1])) {
      state[1] = 0;
      for (std::size_t i = 0; i < N; ++i) state[2 + i] = 0;
    }
    state[1]++;
    for (std::size_t i = 0; i < N; ++i) {
      state[2 + i] += x[i];
      out[i] = state[2 + i] / state[1];
    }
    // With ts = 0.25 and tau = 0.5 the second sample ends the start-up (2 * 0.25 >= 0.5). The
    // means are read from out, because this loop overwrites the slots that hold the sums.
    if (state[1] * ts >= tau) {
      for (std::size_t i = 0; i < N; ++i) {
        // For a constant input m the filter's output is m as well; solving filterStep for that
        // case gives these two state values, so the first filtered output continues from the mean
        // without a jump.
        state[2 * i] = out[i] * (1 - lp.b[0]);
        state[2 * i + 1] = out[i] * (lp.b[2] - lp.a[1]);
      }
    }
    return;
  }
  for (std::size_t i = 0; i < N; ++i) out[i] = filterStep(x[i], lp, state + 2 * i);
}

// The 3x3 products (row-major) are written out element by element: as loops
// the compiler keeps them rolled, at nearly twice the instructions
// (bench_versatile_filter BM_Core). Each
// element is summed in the same order as a[r][0]b[0][c] + a[r][1]b[1][c] +
// a[r][2]b[2][c]. The output may be one of the inputs.

// out = a * b.
VM_ALWAYS_INLINE void matMul(const double a[9], const double b[9], double out[9]) {
  const double t0 = a[0] * b[0] + a[1] * b[3] + a[2] * b[6];
  const double t1 = a[0] * b[1] + a[1] * b[4] + a[2] * b[7];
  const double t2 = a[0] * b[2] + a[1] * b[5] + a[2] * b[8];
  const double t3 = a[3] * b[0] + a[4] * b[3] + a[5] * b[6];
  const double t4 = a[3] * b[1] + a[4] * b[4] + a[5] * b[7];
  const double t5 = a[3] * b[2] + a[4] * b[5] + a[5] * b[8];
  const double t6 = a[6] * b[0] + a[7] * b[3] + a[8] * b[6];
  const double t7 = a[6] * b[1] + a[7] * b[4] + a[8] * b[7];
  const double t8 = a[6] * b[2] + a[7] * b[5] + a[8] * b[8];
  out[0] = t0, out[1] = t1, out[2] = t2;
  out[3] = t3, out[4] = t4, out[5] = t5;
  out[6] = t6, out[7] = t7, out[8] = t8;
}

// out = a * b^T.
VM_ALWAYS_INLINE void matMulTpsSecond(const double a[9], const double b[9], double out[9]) {
  const double t0 = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const double t1 = a[0] * b[3] + a[1] * b[4] + a[2] * b[5];
  const double t2 = a[0] * b[6] + a[1] * b[7] + a[2] * b[8];
  const double t3 = a[3] * b[0] + a[4] * b[1] + a[5] * b[2];
  const double t4 = a[3] * b[3] + a[4] * b[4] + a[5] * b[5];
  const double t5 = a[3] * b[6] + a[4] * b[7] + a[5] * b[8];
  const double t6 = a[6] * b[0] + a[7] * b[1] + a[8] * b[2];
  const double t7 = a[6] * b[3] + a[7] * b[4] + a[8] * b[5];
  const double t8 = a[6] * b[6] + a[7] * b[7] + a[8] * b[8];
  out[0] = t0, out[1] = t1, out[2] = t2;
  out[3] = t3, out[4] = t4, out[5] = t5;
  out[6] = t6, out[7] = t7, out[8] = t8;
}

// out = a^T * b.
VM_ALWAYS_INLINE void matMulTpsFirst(const double a[9], const double b[9], double out[9]) {
  const double t0 = a[0] * b[0] + a[3] * b[3] + a[6] * b[6];
  const double t1 = a[0] * b[1] + a[3] * b[4] + a[6] * b[7];
  const double t2 = a[0] * b[2] + a[3] * b[5] + a[6] * b[8];
  const double t3 = a[1] * b[0] + a[4] * b[3] + a[7] * b[6];
  const double t4 = a[1] * b[1] + a[4] * b[4] + a[7] * b[7];
  const double t5 = a[1] * b[2] + a[4] * b[5] + a[7] * b[8];
  const double t6 = a[2] * b[0] + a[5] * b[3] + a[8] * b[6];
  const double t7 = a[2] * b[1] + a[5] * b[4] + a[8] * b[7];
  const double t8 = a[2] * b[2] + a[5] * b[5] + a[8] * b[8];
  out[0] = t0, out[1] = t1, out[2] = t2;
  out[3] = t3, out[4] = t4, out[5] = t5;
  out[6] = t6, out[7] = t7, out[8] = t8;
}

// Adjugate over determinant; a determinant within +-eps gives the zero matrix.
VM_ALWAYS_INLINE void matInv(const double in[9], double out[9]) {
  // All cofactors are worked out before out is written, so the matrix can be inverted in place, as
  // updateAcc does with K.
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
  // In the bias update a zero inverse makes the whole gain zero: bias and covariance then pass
  // through that sample uncorrected.
  if (det >= -kEps && det <= kEps) {
    std::fill(out, out + 9, 0.0);
    return;
  }
  const double r[9] = {A, D, G, B, E, H, C, F, I};
  for (int i = 0; i < 9; ++i) out[i] = r[i] / det;
}

}  // namespace

// The rejection time starts at its limit, so a disturbance present from the start is not granted
// the full rejection period: after one more counted sample updateMag moves on to the reduced gain.
VqfCore::State::State(double biasP0, double magMaxRejectionTime) : magRejectT(magMaxRejectionTime) {
  biasP[0] = biasP[4] = biasP[8] = biasP0;
}

// The state member is first built with placeholder zeros; setup replaces it once the sample times
// are known. gyrTs has no fallback and must be positive.
VqfCore::VqfCore(double gyrTs, double accTs, double magTs) {
  coeffs.gyrTs = gyrTs;
  coeffs.accTs = accTs > 0 ? accTs : gyrTs;
  coeffs.magTs = magTs > 0 ? magTs : gyrTs;
  setup();
}

// Orientation, bias and filter histories are all lost here, so an orientation that is to survive
// must be written back afterwards, and after setSampleTimes too if both are called.
void VqfCore::setParams(const VQFAlgorithmSettings& p) {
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

VqfCore::LowPass VqfCore::filterCoeffs(double tau, double ts) {
  LowPass lp;
  // Below half the sample time the cut-off lies beyond the Nyquist frequency
  // and the design below would put a pole outside the unit circle (the filter
  // would diverge): such a short time constant means no filtering at all.
  if (tau < ts / 2) {
    // The other coefficients are zero, so the output equals the input and both state values stay
    // zero.
    lp.b[0] = 1;
    return lp;
  }
  // Cut-off frequency in Hz for the time constant: tau = 3 s gives about 0.075 Hz. The tangent
  // below is the frequency pre-warping of the bilinear transform.
  const double fc = (std::numbers::sqrt2 / (2.0 * kPi)) / tau;
  const double c = std::tan(kPi * fc * ts);
  const double d = c * c + std::numbers::sqrt2 * c + 1;
  const double b0 = c * c / d;
  // b0 + b1 + b2 equals 1 + a1 + a2, so a constant passes with gain 1; the start-up state in
  // filterVec relies on this.
  lp.b[0] = b0;
  lp.b[1] = 2 * b0;
  lp.b[2] = b0;
  lp.a[0] = 2 * (c * c - 1) / d;
  lp.a[1] = (1 - std::numbers::sqrt2 * c + c * c) / d;
  return lp;
}

// Derives all coefficients from params and the sample times, then restarts the state, since filter
// histories built with other coefficients would no longer fit.
void VqfCore::setup() {
  coeffs.accLp = filterCoeffs(params.tauAcc, coeffs.accTs);
  coeffs.kMag = gainFromTau(params.tauMag, coeffs.magTs);

  // Bias variances are kept in units of (0.01 deg/s)^2, so a sigma of 0.5 deg/s becomes 50^2 =
  // 2500. The bias itself is in rad/s; that works because the Kalman gain is a ratio of variances
  // and the unit cancels.
  coeffs.biasP0 = square(params.biasSigmaInit * 100.0);
  // The bias uncertainty grows from 0 to 0.1 deg/s in biasForgettingTime.
  coeffs.biasV = square(0.1 * 100.0) * coeffs.accTs / params.biasForgettingTime;
  const double pMotion = square(params.biasSigmaMotion * 100.0);
  // Measurement variance at which the covariance settles at pMotion, from solving the scalar
  // Kalman recursion for its fixed point. With pMotion = 100 and biasV = 2, W is 5100: growth
  // gives 102, and the update brings it back to 102 * 5100 / 5202 = 100.
  coeffs.biasMotionW = square(pMotion) / coeffs.biasV + pMotion;
  // A smaller factor means a larger variance, hence a weaker pull on the vertical bias; the lower
  // bound keeps a factor of zero from dividing by zero.
  coeffs.biasVerticalW = coeffs.biasMotionW / std::max(params.biasVerticalForgettingFactor, 1e-10);
  const double pRest = square(params.biasSigmaRest * 100.0);
  coeffs.biasRestW = square(pRest) / coeffs.biasV + pRest;

  coeffs.restGyrLp = filterCoeffs(params.restFilterTau, coeffs.gyrTs);
  coeffs.restAccLp = filterCoeffs(params.restFilterTau, coeffs.accTs);

  coeffs.kMagRef = gainFromTau(params.magRefTau, coeffs.magTs);
  if (params.magCurrentTau > 0) {
    coeffs.magNormDipLp = filterCoeffs(params.magCurrentTau, coeffs.magTs);
  } else {
    // updateMag tests the same condition before filtering, so these NaN values are not used in a
    // calculation.
    std::fill(std::begin(coeffs.magNormDipLp.b), std::end(coeffs.magNormDipLp.b), kNaN);
    std::fill(std::begin(coeffs.magNormDipLp.a), std::end(coeffs.magNormDipLp.a), kNaN);
  }
  // Has to follow the computation of biasP0, which becomes the initial covariance.
  state = State(coeffs.biasP0, params.magMaxRejectionTime);
}

void VqfCore::update(const Vec3& gyr, const Vec3& acc, const Vec3& mag) {
  updateGyr(gyr);
  updateAcc(acc);
  updateMag(mag);
}

void VqfCore::updateGyr(const Vec3& gyr) {
  State& st = state;
  // Magnetic rejection needs this filter as well: updateMag reads the low-passed rate to tell
  // whether the sensor is turning.
  if (params.restBiasEstEnabled || params.magDistRejectionEnabled) {
    filterVec<3>(gyr.data(), params.restFilterTau, coeffs.gyrTs, coeffs.restGyrLp,
                 st.restGyrLpState, st.restLastGyrLp.data());
    st.restLastSquaredDeviations[0] = square(gyr[0] - st.restLastGyrLp[0]) +
                                      square(gyr[1] - st.restLastGyrLp[1]) +
                                      square(gyr[2] - st.restLastGyrLp[2]);
    const double biasClip = params.biasClip * kDeg;
    // A steady rotation deviates little from its own mean, so the mean is checked too: one beyond
    // biasClip cannot be bias and must be motion. With a clip of 2 deg/s, a constant 3 deg/s ends
    // the rest.
    if (st.restLastSquaredDeviations[0] >= square(params.restThGyr * kDeg) ||
        std::fabs(st.restLastGyrLp[0]) > biasClip || std::fabs(st.restLastGyrLp[1]) > biasClip ||
        std::fabs(st.restLastGyrLp[2]) > biasClip) {
      st.restT = 0;
      st.restDetected = false;
    }
  }

  const Vec3 u = {gyr[0] - st.bias[0], gyr[1] - st.bias[1], gyr[2] - st.bias[2]};
  const double n = norm(u);
  // Guards the division by n; without rotation gyrQuat is unchanged and the cached quat6D stays
  // valid.
  if (n > kEps) {
    const double angle = n * coeffs.gyrTs;
    const double c = std::cos(angle / 2);
    // Dividing by n here makes s * u the unit axis times the sine of the half angle. A rate of 90
    // deg/s over 0.01 s turns by 0.9 degrees, so the half angle is 0.45.
    const double s = std::sin(angle / 2) / n;
    st.gyrQuat = quatMultiply(st.gyrQuat, {c, s * u[0], s * u[1], s * u[2]});
    normalize(st.gyrQuat);
    st.quat6DKnown = false;
  }
}

void VqfCore::updateAcc(const Vec3& acc) {
  if (acc[0] == 0.0 && acc[1] == 0.0 && acc[2] == 0.0) return;
  State& st = state;

  if (params.restBiasEstEnabled) {
    filterVec<3>(acc.data(), params.restFilterTau, coeffs.accTs, coeffs.restAccLp,
                 st.restAccLpState, st.restLastAccLp.data());
    st.restLastSquaredDeviations[1] = square(acc[0] - st.restLastAccLp[0]) +
                                      square(acc[1] - st.restLastAccLp[1]) +
                                      square(acc[2] - st.restLastAccLp[2]);
    if (st.restLastSquaredDeviations[1] >= square(params.restThAcc)) {
      st.restT = 0;
      st.restDetected = false;
    } else {
      // Rest needs an unbroken quiet time: a deviation in either sensor sets it back to zero. With
      // restMinTh = 1.5 and accTs = 0.01 that takes about 150 quiet samples.
      st.restT += coeffs.accTs;
      if (st.restT >= params.restMinTh) st.restDetected = true;
    }
  }

  // Low-pass in the frame that follows the gyroscope integration, so that
  // rotation does not smear the filtered vertical.
  Vec3 accEarth = quatRotate(st.gyrQuat, acc);
  filterVec<3>(accEarth.data(), params.tauAcc, coeffs.accTs, coeffs.accLp, st.accLpState,
               st.lastAccLp.data());
  // accQuat is applied only after the filter, so changes of the inclination correction do not
  // disturb the filter's history.
  accEarth = quatRotate(st.accQuat, st.lastAccLp);
  normalize(accEarth);

  Quat corr;
  // Cosine of half the angle between the measured vertical and +z, from the half-angle formula.
  // For (0, 0.6, 0.8) qw is 0.949 and the x part 0.316, a turn of 36.9 degrees about x. The z part
  // is zero, so the correction adds no turn about the vertical.
  const double qw = std::sqrt((accEarth[2] + 1) / 2);
  if (qw > 1e-6) {
    corr = {qw, 0.5 * accEarth[1] / qw, -0.5 * accEarth[0] / qw, 0};
  } else {
    // Dividing by qw would fail here; any horizontal axis turns the vector upright, and x is
    // taken.
    corr = {0, 1, 0, 0};  // correction of nearly 180 degrees
  }
  st.accQuat = quatMultiply(corr, st.accQuat);
  normalize(st.accQuat);
  st.quat6D = quatMultiply(st.accQuat, st.gyrQuat);
  st.quat6DKnown = true;
  // The published algorithm's correction rate, acos(accEarth[2]) / accTs,
  // is a figure for debugging that nothing here reads: not worked out, its
  // arc cosine spared (bench_versatile_filter BM_Core).

  if (!(params.motionBiasEstEnabled || params.restBiasEstEnabled)) return;

  const double biasClip = params.biasClip * kDeg;
  const Quat& q = st.quat6D;
  double R[9] = {1 - 2 * square(q[2]) - 2 * square(q[3]), 2 * (q[2] * q[1] - q[0] * q[3]),
                 2 * (q[0] * q[2] + q[3] * q[1]),         2 * (q[0] * q[3] + q[2] * q[1]),
                 1 - 2 * square(q[1]) - 2 * square(q[3]), 2 * (q[2] * q[3] - q[1] * q[0]),
                 2 * (q[3] * q[1] - q[0] * q[2]),         2 * (q[0] * q[1] + q[3] * q[2]),
                 1 - 2 * square(q[1]) - 2 * square(q[2])};
  const Vec3& bias = st.bias;
  // The bias turned into the earth frame, horizontal parts only. It needs the unfiltered R, so it
  // comes before the filter overwrites R. Both filters below share tauAcc with the accelerometer,
  // so all three lag alike, and they run at rest too so that their histories are current when
  // motion resumes.
  double biasLp[2] = {R[0] * bias[0] + R[1] * bias[1] + R[2] * bias[2],
                      R[3] * bias[0] + R[4] * bias[1] + R[5] * bias[2]};
  filterVec<9>(R, params.tauAcc, coeffs.accTs, coeffs.accLp, st.motionBiasEstRLpState, R);
  filterVec<2>(biasLp, params.tauAcc, coeffs.accTs, coeffs.accLp, st.motionBiasEstBiasLpState,
               biasLp);

  double w[3];
  double e[3];
  // At rest the low-passed gyroscope reading is the bias itself, on all three axes, so the
  // measurement matrix becomes the identity. This branch takes precedence over the motion
  // estimate.
  if (st.restDetected && params.restBiasEstEnabled) {
    for (int i = 0; i < 3; ++i) e[i] = st.restLastGyrLp[i] - bias[i];
    std::fill(R, R + 9, 0.0);
    R[0] = R[4] = R[8] = 1.0;
    std::fill(w, w + 3, coeffs.biasRestW);
  } else if (params.motionBiasEstEnabled) {
    // The tilt left over in one sample, divided by accTs, is the rate at which the integration
    // drifted. Adding the filtered bias and subtracting the filtered R times the current bias
    // gives the measurement error: accEarth[1] = 0.0001 at accTs = 0.01 contributes -0.01 rad/s
    // about x.
    e[0] =
        -accEarth[1] / coeffs.accTs + biasLp[0] - R[0] * bias[0] - R[1] * bias[1] - R[2] * bias[2];
    e[1] =
        accEarth[0] / coeffs.accTs + biasLp[1] - R[3] * bias[0] - R[4] * bias[1] - R[5] * bias[2];
    // Gravity says nothing about rotation around the vertical, so zero bias is assumed there, with
    // the variance biasVerticalW making it a weak pull.
    e[2] = -R[6] * bias[0] - R[7] * bias[1] - R[8] * bias[2];
    w[0] = w[1] = coeffs.biasMotionW;
    w[2] = coeffs.biasVerticalW;
  } else {
    // A negative weight marks that there is no measurement: rest estimation is on, but no rest is
    // detected and motion estimation is off.
    std::fill(w, w + 3, -1.0);
    std::fill(e, e + 3, 0.0);
  }

  // The uncertainty grows also when no measurement follows.
  double* P = st.biasP;
  for (int i : {0, 4, 8})
    if (P[i] < coeffs.biasP0) P[i] += coeffs.biasV;

  if (w[0] >= 0) {
    // Limits what one outlier can do: with a clip of 2 deg/s, an acceleration burst suggesting 20
    // deg/s counts as 2.
    clip(e, 3, -biasClip, biasClip);
    double K[9];
    matMulTpsSecond(P, R, K);  // P R^T
    matMul(R, K, K);           // R P R^T
    K[0] += w[0];
    K[4] += w[1];
    K[8] += w[2];
    matInv(K, K);             // (W + R P R^T)^-1
    matMulTpsFirst(R, K, K);  // R^T (...)^-1
    matMul(P, K, K);          // P R^T (...)^-1
    for (int i = 0; i < 3; ++i)
      st.bias[i] += K[3 * i] * e[0] + K[3 * i + 1] * e[1] + K[3 * i + 2] * e[2];
    // K is the Kalman gain up to here, so the bias had to be updated first; from here on it holds
    // K R P, the amount by which the covariance shrinks.
    matMul(K, R, K);
    matMul(K, P, K);
    for (int i = 0; i < 9; ++i) P[i] -= K[i];
    clip(st.bias.data(), 3, -biasClip, biasClip);
  }
}

void VqfCore::updateMag(const Vec3& mag) {
  if (mag[0] == 0.0 && mag[1] == 0.0 && mag[2] == 0.0) return;
  State& st = state;

  // Only tilt is corrected here, not heading, so the horizontal direction of the result can be
  // compared directly with delta.
  const Vec3 magEarth = quatRotate(getQuat6D(), mag);

  if (params.magDistRejectionEnabled) {
    double* normDip = st.magNormDip;
    normDip[0] = norm(magEarth);
    // z points up, so a field pointing downwards has a positive dip: (0, 20, -40) has norm 44.7
    // and a dip of about 63 degrees.
    normDip[1] = -std::asin(magEarth[2] / normDip[0]);
    if (params.magCurrentTau > 0) {
      filterVec<2>(normDip, params.magCurrentTau, coeffs.magTs, coeffs.magNormDipLp,
                   st.magNormDipLpState, normDip);
    }

    // Disturbance detection against the reference field.
    if (std::fabs(normDip[0] - st.magRefNorm) < params.magNormTh * st.magRefNorm &&
        std::fabs(normDip[1] - st.magRefDip) < params.magDipTh * kDeg) {
      // One mismatch flags a disturbance at once, while clearing it takes magMinUndisturbedTime of
      // matching samples. The reference adapts only after that, so a disturbed field does not drag
      // it along. An initial reference norm of 0 cannot match, as the comparison is strict.
      st.magUndisturbedT += coeffs.magTs;
      if (st.magUndisturbedT >= params.magMinUndisturbedTime) {
        st.magDistDetected = false;
        st.magRefNorm += coeffs.kMagRef * (normDip[0] - st.magRefNorm);
        st.magRefDip += coeffs.kMagRef * (normDip[1] - st.magRefDip);
      }
    } else {
      st.magUndisturbedT = 0;
      st.magDistDetected = true;
    }

    // Acceptance of a new homogeneous field.
    if (std::fabs(normDip[0] - st.magCandidateNorm) < params.magNormTh * st.magCandidateNorm &&
        std::fabs(normDip[1] - st.magCandidateDip) < params.magDipTh * kDeg) {
      // Time counts only while the sensor turns fast enough: a field seen by a still sensor looks
      // constant even when it is a local disturbance.
      if (norm(st.restLastGyrLp) >= params.magNewMinGyr * kDeg) st.magCandidateT += coeffs.magTs;
      st.magCandidateNorm += coeffs.kMagRef * (normDip[0] - st.magCandidateNorm);
      st.magCandidateDip += coeffs.kMagRef * (normDip[1] - st.magCandidateDip);
      // A candidate replaces the reference only during a disturbance; the first reference has its
      // own waiting time, recognised by a norm of 0.
      if (st.magDistDetected &&
          (st.magCandidateT >= params.magNewTime ||
           (st.magRefNorm == 0.0 && st.magCandidateT >= params.magNewFirstTime))) {
        st.magRefNorm = st.magCandidateNorm;
        st.magRefDip = st.magCandidateDip;
        st.magDistDetected = false;
        // Presetting the time lets the next matching sample adapt the reference without another
        // wait.
        st.magUndisturbedT = params.magMinUndisturbedTime;
      }
    } else {
      st.magCandidateT = 0;
      st.magCandidateNorm = normDip[0];
      st.magCandidateDip = normDip[1];
    }
  }

  // Angle from +y, where magnetic north belongs, less the heading correction already applied. The
  // wrap takes the short way round: -170 degrees against a delta of 170 gives -340, which becomes
  // 20.
  st.lastMagDisAngle = std::atan2(magEarth[0], magEarth[1]) - st.delta;
  if (st.lastMagDisAngle > kPi) {
    st.lastMagDisAngle -= 2 * kPi;
  } else if (st.lastMagDisAngle < -kPi) {
    st.lastMagDisAngle += 2 * kPi;
  }

  double k = coeffs.kMag;
  if (params.magDistRejectionEnabled) {
    if (st.magDistDetected) {
      // A disturbed field is ignored entirely up to the time limit, then followed with a reduced
      // gain, so a lasting change of field still corrects the heading in the end.
      if (st.magRejectT <= params.magMaxRejectionTime) {
        st.magRejectT += coeffs.magTs;
        k = 0;
      } else {
        k /= params.magRejectionFactor;
      }
    } else {
      // Undisturbed time earns rejection time back: with a factor of 2, 10 s undisturbed restore
      // 20 s.
      st.magRejectT = std::max(st.magRejectT - params.magRejectionFactor * coeffs.magTs, 0.0);
    }
  }

  // Fast start: gains of at least 1, 1/2, 1/3, ... until the time constant is reached.
  if (st.kMagInit != 0.0) {
    // This also overrides a rejected sample's zero gain, so a first heading is found even while a
    // disturbance is flagged.
    if (k < st.kMagInit) k = st.kMagInit;
    st.kMagInit = st.kMagInit / (st.kMagInit + 1);
    // With tauMag = 9 and magTs = 0.01 the fast start ends after about 900 samples. With a
    // negative tauMag it ends after the first, which sets the heading once.
    if (st.kMagInit * params.tauMag < coeffs.magTs) st.kMagInit = 0.0;
  }

  st.delta += k * st.lastMagDisAngle;
  st.lastMagCorrAngularRate = k * st.lastMagDisAngle / coeffs.magTs;
  if (st.delta > kPi) {
    st.delta -= 2 * kPi;
  } else if (st.delta < -kPi) {
    st.delta += 2 * kPi;
  }
}

// The filtered accelerometer history stays, so the next updateAcc levels the result against it
// again: a tilt that disagrees with that history does not last, the heading does.
void VqfCore::setOrientation(const Quat& q) {
  const double c = std::cos(state.delta / 2);
  const double s = std::sin(state.delta / 2);
  const Quat headingInverse = {c, 0, 0, -s};
  const Quat& g = state.gyrQuat;
  // The conjugate serves as the inverse because gyrQuat is kept at unit length.
  const Quat gyrInverse = {g[0], -g[1], -g[2], -g[3]};
  state.accQuat = quatMultiply(quatMultiply(headingInverse, q), gyrInverse);
  normalize(state.accQuat);
  state.quat6DKnown = false;
}

Quat VqfCore::getQuat6D() const {
  return state.quat6DKnown ? state.quat6D : quatMultiply(state.accQuat, state.gyrQuat);
}

Quat VqfCore::getQuaternion() const {
  const Quat q = getQuat6D();
  // Without magnetometer samples the heading rotation is the identity.
  if (state.delta == 0.0) return q;
  const double c = std::cos(state.delta / 2);
  const double s = std::sin(state.delta / 2);
  // Product of the heading rotation (c, 0, 0, s) and q with the zero terms left out.
  return {c * q[0] - s * q[3], c * q[1] - s * q[2], c * q[2] + s * q[1], c * q[3] + s * q[0]};
}

}  // namespace velmora
