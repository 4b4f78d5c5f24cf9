#include <gtest/gtest.h>

#include <cmath>

#include "NorthSim.h"
#include "calc/orientation/VersatileFilter.h"
#include "calc/orientation/VqfCore.h"
#include "data/QuaternionMath.h"
#include "dll/OrientationSettings.h"

namespace velmora {
namespace versatile_filter_test {

using test::angleBetween;
using test::axisAngle;
using test::kDeg;
using test::northInput;
using test::toMath;

utils::MathQuaternion toMath4(const VqfCore::Quat& q) {
  return utils::MathQuaternion(q[0], q[1], q[2], q[3]);
}

// Rotation angle in degrees of a unit quaternion.
double turnOf(const VqfCore::Quat& q) {
  return 2 * std::acos(std::min(1.0, std::fabs(q[0]))) / kDeg;
}

ImuInput turningLevel(double dt, double rateZ) {
  ImuInput in(dt, false);
  in.setAcc(0, 0, kStandardGravity);
  in.setGyro(0, 0, rateZ);
  return in;
}

TEST(VersatileFilter, TurnsByNominalSampleTimePerInputEvenAfterAGap) {
  OrientationSettings s;
  s.algorithm = 3;
  VersatileFilter f(s);
  const double rate = 90 * kDeg;
  for (int i = 1; i <= 20; ++i) {
    f.update(turningLevel(0.01, rate));
    ASSERT_NEAR(turnOf(f.getCore().getQuat3D()), 0.9 * i, 1e-9) << "input " << i;
  }
  // 50 ms without samples: still one nominal step of 0.9 degrees.
  f.update(turningLevel(0.05, rate));
  EXPECT_NEAR(turnOf(f.getCore().getQuat3D()), 0.9 * 21, 1e-9);
  EXPECT_EQ(f.getActiveRate(), 100u);
  EXPECT_NEAR(test::yawOf(f.getQuaternion()), 0.9 * 21, 1e-6);
}

TEST(VersatileFilter, FollowsTheRateDownAndUpButNotASingleShortStep) {
  OrientationSettings s;
  VersatileFilter f(s);
  const double rate = 90 * kDeg;
  for (int i = 0; i < 30; ++i) f.update(turningLevel(0.01, rate));
  EXPECT_DOUBLE_EQ(f.getCore().getGyrTs(), 0.01);

  // One early sample (5 ms) is no new rate: Ts stays 10 ms, the state stays.
  const double before = turnOf(f.getCore().getQuat3D());
  f.update(turningLevel(0.005, rate));
  EXPECT_DOUBLE_EQ(f.getCore().getGyrTs(), 0.01);
  EXPECT_NEAR(turnOf(f.getCore().getQuat3D()), before + 0.9, 1e-9);

  f.update(turningLevel(0.01, rate));

  // Rate raised to 200 Hz: the tenth such input re-initialises at 5 ms.
  for (int i = 0; i < 9; ++i) f.update(turningLevel(0.005, rate));
  EXPECT_DOUBLE_EQ(f.getCore().getGyrTs(), 0.01);
  f.update(turningLevel(0.005, rate));
  EXPECT_DOUBLE_EQ(f.getCore().getGyrTs(), 0.005);
  EXPECT_NEAR(turnOf(f.getCore().getQuat3D()), 0.45, 1e-9);  // restarted, one step
  f.update(turningLevel(0.005, rate));
  EXPECT_NEAR(turnOf(f.getCore().getQuat3D()), 0.9, 1e-9);

  // Rate lowered to 50 Hz: integrated with 20 ms steps after ten inputs.
  for (int i = 0; i < 10; ++i) f.update(turningLevel(0.02, rate));
  EXPECT_EQ(f.getActiveRate(), 50u);
  EXPECT_DOUBLE_EQ(f.getCore().getGyrTs(), 0.02);
  f.update(turningLevel(0.02, rate));
  EXPECT_NEAR(turnOf(f.getCore().getQuat3D()), 3.6, 1e-9);
}

TEST(VersatileFilter, NewSettingsTakeEffectAtTheNextInputAtTheSameRate) {
  OrientationSettings s;
  VersatileFilter f(s);
  const double rate = 90 * kDeg;
  for (int i = 0; i < 30; ++i) f.update(turningLevel(0.01, rate));
  s.vqfSettings.tauAcc = 1.5;
  f.setSettings(s);
  f.update(turningLevel(0.01, rate));
  EXPECT_EQ(f.getCore().getParams().tauAcc, 1.5);
  EXPECT_NEAR(turnOf(f.getCore().getQuat3D()), 0.9, 1e-9);  // restarted, one step
}

TEST(VqfCore, LowPassIsStableWithUnitGainAndPassesThroughBelowHalfTheSampleTime) {
  struct Row {
    double tauOverTs;
    bool passThrough;
  };
  const Row rows[] = {{-1, true},   {0, true},    {0.1, true},  {0.4999, true}, {0.5, false},
                      {0.6, false}, {1.0, false}, {3.0, false}, {300, false}};
  for (double ts : {0.001, 0.01, 0.125}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << "tau/Ts " << row.tauOverTs << ", Ts " << ts);
      const VqfCore::LowPass lp = VqfCore::filterCoeffs(row.tauOverTs * ts, ts);
      if (row.passThrough) {
        EXPECT_EQ(lp.b[0], 1.0);
        EXPECT_EQ(lp.b[1], 0.0);
        EXPECT_EQ(lp.b[2], 0.0);
        EXPECT_EQ(lp.a[0], 0.0);
        EXPECT_EQ(lp.a[1], 0.0);
        continue;
      }
      // Poles of z^2 + a1 z + a2 inside the unit circle (Jury's conditions).
      EXPECT_LT(std::fabs(lp.a[1]), 1.0);
      EXPECT_LT(std::fabs(lp.a[0]), 1.0 + lp.a[1]);
      // A constant passes unchanged in the steady state.
      EXPECT_NEAR((lp.b[0] + lp.b[1] + lp.b[2]) / (1.0 + lp.a[0] + lp.a[1]), 1.0, 1e-9);
    }
  }
}

TEST(VqfCore, FastStartPullsTheHeadingWithGainsOneHalfThird) {
  VqfCore core(0.01);
  const VqfCore::Vec3 zero{0, 0, 0};
  const VqfCore::Vec3 up{0, 0, kStandardGravity};
  auto field = [](double deg) {
    return VqfCore::Vec3{std::sin(deg * kDeg), std::cos(deg * kDeg), -0.8};
  };
  struct Row {
    double fieldDeg;
    double deltaDeg;
  };
  // 40 (gain 1) -> 40; 100 (gain 1/2) -> 70; 10 (gain 1/3) -> 50; 90 (1/4) -> 60.
  for (const Row& row : {Row{40, 40}, Row{100, 70}, Row{10, 50}, Row{90, 60}}) {
    core.update(zero, up, field(row.fieldDeg));
    EXPECT_NEAR(core.getDelta() / kDeg, row.deltaDeg, 1e-9) << "field " << row.fieldDeg;
  }
  // Once 1/N * tauMag < Ts the fast start is over. The field counts as
  // disturbed (no reference yet) and the rejection time starts used up, so
  // the gain is kMag / magRejectionFactor.
  for (int i = 0; i < 1000; ++i) core.update(zero, up, field(60));
  EXPECT_TRUE(core.getMagDistDetected());
  const double settled = core.getDelta();
  core.update(zero, up, field(120));
  const double kMag = 1 - std::exp(-0.01 / 9.0);
  EXPECT_NEAR(core.getDelta(), settled + kMag / 2 * (120 * kDeg - settled), 1e-12);
}

TEST(VqfCore, ZeroAccelerometerSkipsItsStep) {
  VqfCore core(0.01);
  test::Motion m;
  m.q = axisAngle(1, 0, 0, 20 * kDeg);
  for (int i = 0; i < 300; ++i) {
    const ImuInput in = northInput(m, 0.01, false, {0.01, 0, 0});
    core.update({in.gyro[0], in.gyro[1], in.gyro[2]}, {in.acc[0], in.acc[1], in.acc[2]}, {0, 0, 0});
  }
  const VqfCore::Quat q6 = core.getQuat6D();
  const VqfCore::Vec3 bias = core.getBiasEstimate();
  core.update({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(core.getBiasEstimate(), bias);
  // Only the gyroscope step ran, with the bias removed: qA untouched means the
  // 6D orientation moved exactly by -bias * Ts.
  VqfCore expected(0.01);
  const double n = std::sqrt(bias[0] * bias[0] + bias[1] * bias[1] + bias[2] * bias[2]);
  const double half = n * 0.01 / 2;
  const utils::MathQuaternion step(std::cos(half), -bias[0] / n * std::sin(half),
                                   -bias[1] / n * std::sin(half), -bias[2] / n * std::sin(half));
  EXPECT_LT(angleBetween(toMath4(core.getQuat6D()), toMath4(q6) * step), 1e-9);
}

TEST(VersatileFilter, EstimatesTheGyroscopeBiasAtRest) {
  struct Row {
    bool rest;
    bool motion;
  };
  for (const Row& row : {Row{true, true}, Row{true, false}, Row{false, false}}) {
    OrientationSettings s;
    s.vqfSettings.restBiasEstEnabled = row.rest;
    s.vqfSettings.motionBiasEstEnabled = row.motion;
    s.vqfSettings.magDistRejectionEnabled = false;
    VersatileFilter f(s);
    test::Motion m;
    m.q = axisAngle(0.3, -1, 0.2, 0.5);
    const Vec3 offset = {0.5 * kDeg, -0.3 * kDeg, 0.8 * kDeg};
    bool restBefore = false;
    for (int i = 0; i < 2000; ++i) {
      f.update(northInput(m, 0.01, false, offset));
      if (i == 100) restBefore = f.getCore().getRestDetected();  // 1 s: not yet
    }
    const VqfCore::Vec3 b = f.getCore().getBiasEstimate();
    EXPECT_FALSE(restBefore);
    if (row.rest) {
      EXPECT_TRUE(f.getCore().getRestDetected());
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], offset[i], 0.02 * kDeg) << "axis " << i;
      EXPECT_LT(test::tiltError(m.q, toMath(f.getQuaternion())), 0.2);
    } else {
      // All flags off: no rest detection, no bias estimation.
      EXPECT_FALSE(f.getCore().getRestDetected());
      EXPECT_EQ(b, (VqfCore::Vec3{0, 0, 0}));
    }
  }
}

TEST(VersatileFilter, RejectsAMagneticDisturbance) {
  double errorWith = 0;
  double errorWithout = 0;
  for (bool reject : {true, false}) {
    OrientationSettings s;
    s.useCompass = true;
    s.vqfSettings.magDistRejectionEnabled = reject;
    VersatileFilter f(s);
    test::Motion m;
    m.rate = {0, 0, 30 * kDeg};
    const double dt = 0.01;
    for (int i = 0; i < 1500; ++i) {  // 15 s in a clean field: accepted after 5 s
      m.step(dt);
      f.update(northInput(m, dt, true));
    }
    if (reject) {
      EXPECT_FALSE(f.getCore().getMagDistDetected());
    }
    double worst = 0;
    for (int i = 0; i < 1000; ++i) {  // 10 s near a magnet: stronger, turned 60 degrees
      m.step(dt);
      f.update(northInput(m, dt, true, {0, 0, 0}, 0.64, 60 * kDeg));
      worst = std::max(worst, angleBetween(toMath(f.getQuaternion()), m.q));
    }
    if (reject) {
      EXPECT_TRUE(f.getCore().getMagDistDetected());
    }
    (reject ? errorWith : errorWithout) = worst;
  }
  EXPECT_LT(errorWith, 1.0);
  EXPECT_GT(errorWithout, 20.0);
}

TEST(VersatileFilter, ResetOnARunningCoreGivesTheLevelledOrientation) {
  OrientationSettings s;
  VersatileFilter f(s);
  test::Motion m;
  m.rate = {0.2, 0, 0.5};
  for (int i = 0; i < 200; ++i) {
    m.step(0.01);
    f.update(northInput(m, 0.01, false));
  }
  m.q = axisAngle(0, 1, 0, -35 * kDeg);
  bool applied = false;
  const Quaternion r = f.resetOrientation(northInput(m, 0.01, false), applied);
  EXPECT_TRUE(applied);
  EXPECT_LT(test::tiltError(m.q, toMath(r)), 1e-5);
  EXPECT_LT(angleBetween(toMath(r), toMath(f.getQuaternion())), 1e-9);
}

}  // namespace versatile_filter_test
}  // namespace velmora
