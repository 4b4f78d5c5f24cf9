#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NorthSim.h"
#include "calc/orientation/KalmanFilter.h"
#include "calc/orientation/QuaternionEkf.h"
#include "dll/OrientationSettings.h"

namespace velmora {
namespace kalman_filter_test {

using test::angleBetween;
using test::axisAngle;
using test::kDeg;
using test::northInput;
using test::toMath;
using V3 = QuaternionEkf::Vector3;

constexpr double kMax = std::numeric_limits<double>::max();

ImuInput levelInput(double dt, double ax = 0, double ay = 0, double az = kStandardGravity) {
  ImuInput in(dt, false);
  in.setAcc(ax, ay, az);
  in.setGyro(0, 0, 0);
  return in;
}

TEST(QuaternionEkf, ZeroInnovationLeavesStateUnchanged) {
  for (bool useMag : {false, true}) {
    QuaternionEkf ekf;
    const QuaternionEkf::Vector7 before = ekf.state();
    ekf.predict(useMag, V3::Zero(), 0.01);
    ekf.update(useMag, V3(0, 0, 9.81), V3(0, 0.3, 0));
    EXPECT_LT((ekf.state() - before).norm(), 1e-15) << "useMag " << useMag;
    EXPECT_LT((ekf.lastMeasurement() - ekf.predictedMeasurement()).norm(), 1e-15);
  }
}

TEST(QuaternionEkf, JacobianMatchesFiniteDifferences) {
  const Eigen::Vector4d q = Eigen::Vector4d(0.8, -0.3, 0.4, 0.33).normalized();
  const V3 v(0.2, -0.7, 0.5);
  const auto j = QuaternionEkf::Jacobian(q, v);
  const double e = 1e-7;
  for (int c = 0; c < 4; ++c) {
    Eigen::Vector4d qp = q, qm = q;
    qp(c) += e;
    qm(c) -= e;
    // R(q)^T v as a polynomial in the (unnormalised) components.
    const V3 d = (QuaternionEkf::Rotation(qp).transpose() * v -
                  QuaternionEkf::Rotation(qm).transpose() * v) /
                 (2 * e);
    EXPECT_LT((d - j.col(c)).norm(), 1e-7) << "column " << c;
  }
}

TEST(QuaternionEkf, WithoutMagnetometerHeadingIsGyroOnlyAndVerticalBiasZero) {
  QuaternionEkf ekf;
  ekf.setQuaternion(std::cos(0.2), std::sin(0.2), 0, 0);  // tilted 23 degrees about x
  for (int i = 0; i < 50; ++i) {
    // The vertical is that of the estimate before the step.
    const Eigen::Matrix3d r = QuaternionEkf::Rotation(ekf.state().head<4>());
    ekf.predict(false, V3(0.01, -0.02, 0.3), 0.01);
    ekf.update(false, V3(0.5, 1.0, 9.7), V3(1, 2, 3));
    EXPECT_EQ(ekf.gain().rightCols<3>().norm(), 0.0);
    EXPECT_EQ(ekf.lastMeasurement().tail<3>().norm(), 0.0);
    // The bias seen in the world frame has no vertical part.
    EXPECT_NEAR((r * ekf.state().tail<3>())(2), 0.0, 1e-15) << "step " << i;
  }
}

TEST(QuaternionEkf, VerticalMagnetometerGivesZeroHeadingMeasurement) {
  QuaternionEkf ekf;
  ekf.predict(true, V3::Zero(), 0.01);
  ekf.update(true, V3(0, 0, 9.81), V3(0, 0, -0.5));
  EXPECT_EQ(ekf.lastMeasurement().tail<3>(), V3::Zero());
  EXPECT_TRUE(ekf.state().allFinite());
}

struct VarianceRow {
  bool adjust;
  double dt;
  double factor;
};

TEST(KalmanFilter, SettingsBecomeVariancesScaledByTheRate) {
  for (const VarianceRow& row : {VarianceRow{false, 0.01, 1}, VarianceRow{true, 0.01, 100},
                                 VarianceRow{false, 0.005, 1}, VarianceRow{true, 0.005, 200}}) {
    OrientationSettings s;
    s.algorithm = 2;
    s.kalmanSettings.adjustToSamplingRate = row.adjust;
    KalmanFilter f(s);
    // Construction values until the first input.
    EXPECT_EQ(f.getEstimator().measurementNoise()(0, 0), 0.1);
    EXPECT_EQ(f.getEstimator().processNoise()(0, 0), 1e-4);
    f.update(levelInput(row.dt));
    const auto& rn = f.getEstimator().measurementNoise();
    const auto& q = f.getEstimator().processNoise();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(rn(i, i), 0.0049 * row.factor, 1e-12 * row.factor);
      EXPECT_NEAR(rn(i + 3, i + 3), 0.00042025 * row.factor, 1e-12 * row.factor);
      EXPECT_NEAR(q(i + 4, i + 4), 4.3987e-9 * row.factor, 1e-4 * 4.3987e-9 * row.factor);
    }
    EXPECT_NEAR(q(3, 3), 4.3987e-9 * row.factor, 1e-4 * 4.3987e-9 * row.factor);
    EXPECT_EQ(rn(0, 1), 0.0);
    EXPECT_EQ(q(2, 5), 0.0);
  }
}

TEST(KalmanFilter, RateFactorFollowsASettledRateDownAndIgnoresOneOddStep) {
  OrientationSettings s;
  KalmanFilter f(s);
  for (int i = 0; i < 20; ++i) f.update(levelInput(0.005));
  EXPECT_NEAR(f.getEstimator().measurementNoise()(0, 0), 0.0049 * 200, 1e-9);
  // One short step (a single early sample) changes nothing.
  f.update(levelInput(0.0025));
  EXPECT_NEAR(f.getEstimator().measurementNoise()(0, 0), 0.0049 * 200, 1e-9);
  // The node's rate is lowered to 50 Hz: after ten such steps the factor is 50.
  for (int i = 0; i < 9; ++i) f.update(levelInput(0.02));
  EXPECT_NEAR(f.getEstimator().measurementNoise()(0, 0), 0.0049 * 200, 1e-9);
  f.update(levelInput(0.02));
  EXPECT_EQ(f.getActiveRate(), 50u);
  EXPECT_NEAR(f.getEstimator().measurementNoise()(0, 0), 0.0049 * 50, 1e-9);
  EXPECT_NEAR(f.getEstimator().processNoise()(5, 5), 4.3987e-9 * 50, 1e-4 * 4.3987e-9 * 50);
}

TEST(KalmanFilter, AccelerationGateClosesAndReopensOnTwentiethQuietSampleAt200Hz) {
  OrientationSettings s;
  KalmanFilter f(s);
  const double dt = 0.005;
  for (int i = 0; i < 10; ++i) f.update(levelInput(dt));
  const Quaternion level = f.getQuaternion();

  // A large, sideways acceleration: gated, so it does not tilt the estimate.
  f.update(levelInput(dt, 25, 0, kStandardGravity));
  EXPECT_TRUE(f.isAccGated());
  EXPECT_EQ(f.getEstimator().measurementNoise()(0, 0), kMax);
  EXPECT_EQ(f.getEstimator().measurementNoise()(2, 2), kMax);
  EXPECT_LT(angleBetween(toMath(f.getQuaternion()), toMath(level)), 1e-6);
  EXPECT_TRUE(f.getEstimator().state().allFinite());

  // Quiet but tilted readings while gated are ignored too; 19 do not reopen.
  for (int i = 1; i <= 19; ++i) {
    f.update(levelInput(dt, 3, 0, 9.3));
    ASSERT_TRUE(f.isAccGated()) << "quiet sample " << i;
  }
  EXPECT_LT(angleBetween(toMath(f.getQuaternion()), toMath(level)), 1e-6);
  // A sample above the threshold restarts the count.
  f.update(levelInput(dt, 0, 0, 21));
  for (int i = 1; i <= 19; ++i) f.update(levelInput(dt));
  EXPECT_TRUE(f.isAccGated());
  f.update(levelInput(dt));
  EXPECT_FALSE(f.isAccGated());
  EXPECT_NEAR(f.getEstimator().measurementNoise()(1, 1), 0.07 * 0.07 * 200, 1e-12);
}

TEST(KalmanFilter, EstimatesAConstantGyroscopeBiasAtRest) {
  OrientationSettings s;
  s.useCompass = true;
  KalmanFilter f(s);
  test::Motion m;
  m.q = axisAngle(0.3, -0.2, 1, 1.1);
  const Vec3 bias = {0.02, -0.015, 0.01};  // rad/s
  const double dt = 0.01;
  for (int i = 0; i < 6000; ++i) f.update(northInput(m, dt, true, bias));
  const auto& x = f.getEstimator().state();
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x(4 + i), bias[i], 0.002) << "axis " << i;
  EXPECT_LT(angleBetween(toMath(f.getQuaternion()), m.q), 1.0);
}

TEST(KalmanFilter, FirstInputLevelsAndSetSettingsReLevels) {
  OrientationSettings s;
  KalmanFilter f(s);
  test::Motion m;
  m.q = axisAngle(1, 0, 0, 40 * kDeg);
  f.update(northInput(m, 0.01, false));
  EXPECT_LT(test::tiltError(m.q, toMath(f.getQuaternion())), 0.01);

  // Rolled the other way while the filter is told new settings: the next
  // update re-levels at once.
  m.q = axisAngle(1, 0, 0, -30 * kDeg);
  f.setSettings(s);
  f.update(northInput(m, 0.01, false));
  EXPECT_LT(test::tiltError(m.q, toMath(f.getQuaternion())), 0.01);
}

TEST(KalmanFilter, CompassLevellingUsesTheFiltersNorthAlongY) {
  // Levelled from accelerometer and compass, the heading must agree with the
  // estimator's own magnetometer model: no quarter-turn to work off.
  OrientationSettings s;
  s.useCompass = true;
  KalmanFilter f(s);
  test::Motion m;
  m.q = axisAngle(0, 0, 1, 130 * kDeg) * axisAngle(1, 0.5, 0, 25 * kDeg);
  f.update(northInput(m, 0.01, true));
  EXPECT_LT(angleBetween(toMath(f.getQuaternion()), m.q), 0.05);
  for (int i = 0; i < 300; ++i) f.update(northInput(m, 0.01, true));
  EXPECT_LT(angleBetween(toMath(f.getQuaternion()), m.q), 0.05);
  EXPECT_LT(f.getEstimator().state().tail<3>().norm(), 1e-4);
}

}  // namespace kalman_filter_test
}  // namespace velmora
