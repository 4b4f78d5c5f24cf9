#include <gtest/gtest.h>

#include <cmath>

#include "MotionSim.h"
#include "calc/orientation/BiasEstimator.h"
#include "calc/orientation/ValentiFilter.h"
#include "dll/OrientationSettings.h"

namespace velmora {
namespace bias_estimator_test {

using test::angleBetween;
using test::kDeg;
using test::toMath;

ImuInput still(double dt, const Vec3& gyro, double accNorm = kStandardGravity) {
  ImuInput in(dt, false);
  in.setAcc(0, 0, accNorm);
  in.setGyro(gyro[0], gyro[1], gyro[2]);
  return in;
}

TEST(BiasEstimator, DisabledLeavesTheInputAlone) {
  struct Row {
    const char* name;
    uint32_t algorithm;
    bool enable;
    bool vqfMotion;
    bool vqfRest;
    bool estimates;
  };
  const Row rows[] = {
      {"switched off", 1, false, false, false, false},
      {"VQF motion bias", 3, true, true, false, false},
      {"VQF rest bias", 3, true, false, true, false},
      {"VQF without own bias", 3, true, false, false, true},
      {"Valenti, VQF flags irrelevant", 1, true, true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    OrientationSettings s;
    s.algorithm = r.algorithm;
    s.biasSettings.enableBiasEstimation = r.enable;
    s.vqfSettings.motionBiasEstEnabled = r.vqfMotion;
    s.vqfSettings.restBiasEstEnabled = r.vqfRest;
    BiasEstimator b(s);
    ImuInput in = still(0.005, {0.004, 0, 0}, 9.81);
    b.update(in);
    EXPECT_EQ(b.isEnabled(), r.estimates);
    EXPECT_EQ(b.isAtRest(), r.estimates);
    EXPECT_EQ(in.gyroBias[0], r.estimates ? 0.004 : 0.0);
    EXPECT_EQ(in.gravity == kStandardGravity, !r.estimates);
  }
}

TEST(BiasEstimator, FirstRestSampleIsTakenWholeThenAveraged) {
  BiasEstimator b{OrientationSettings()};
  ImuInput in = still(0.005, {0, 0, 0.005});
  b.update(in);
  ASSERT_TRUE(b.isAtRest());
  EXPECT_EQ(in.gyroBias[2], 0.005);
  ImuInput next = still(0.005, {0, 0, 0.006});
  b.update(next);
  ASSERT_TRUE(b.isAtRest());
  EXPECT_NEAR(next.gyroBias[2], 0.005 + 0.01 * 0.001, 1e-15);
}

TEST(BiasEstimator, OffsetAboveTheBiasThresholdIsTakenBeforeAnyBiasExists) {
  BiasEstimator b{OrientationSettings()};
  int n = 0;
  ImuInput in = still(0.005, {0.02, 0, 0});
  while (!b.isAtRest() && n < 100) {
    in = still(0.005, {0.02, 0, 0});
    b.update(in);
    ++n;
  }
  ASSERT_TRUE(b.isAtRest());
  EXPECT_GT(n, 1);  // the low-pass had to catch up first
  EXPECT_EQ(in.gyroBias[0], 0.02);
}

// gyroThreshold bounds the distance from the bias (and arms the rotation
// flag); gyroDeltaThreshold bounds the distance from the low-passed rate.
TEST(BiasEstimator, ThresholdsFeedTheirOwnTests) {
  OrientationSettings s;
  s.biasSettings.gyroThreshold = 0.001;
  s.biasSettings.gyroDeltaThreshold = 0.05;
  BiasEstimator b(s);
  ImuInput in = still(0.005, {0.0, 0.02, 0});
  b.update(in);  // 0.0195 from the low-pass: within the wide delta threshold
  ASSERT_TRUE(b.isAtRest());
  EXPECT_EQ(in.gyroBias[1], 0.02);
  ImuInput off = still(0.005, {0.0, 0.022, 0});
  b.update(off);  // 0.002 from the bias: beyond the narrow bias threshold
  EXPECT_FALSE(b.isAtRest());
  EXPECT_FALSE(b.hasMoved());
  ImuInput turn = still(0.005, {0.011, 0.02, 0});
  b.update(turn);  // above 10 x 0.001 about x
  EXPECT_TRUE(b.hasMoved());
}

TEST(BiasEstimator, WeightsFollowTheHighestRateAbove200Hz) {
  struct Row {
    double dt;
    double alpha;
    double k;
  };
  const Row rows[] = {{0.0025, 0.0125, 0.005}, {0.005, 0.025, 0.01}, {0.01, 0.025, 0.01}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dt);
    BiasEstimator b{OrientationSettings()};
    ImuInput first = still(r.dt, {0, 0, 0.01}, 9.81);
    b.update(first);
    EXPECT_NEAR(b.getAccelNormLowPass(), (1 - r.alpha) * kStandardGravity + r.alpha * 9.81, 1e-12);
    ImuInput second = still(r.dt, {0, 0, 0.012}, 9.81);
    b.update(second);
    ASSERT_TRUE(b.isAtRest());
    EXPECT_NEAR(second.gyroBias[2], 0.01 + r.k * 0.002, 1e-15);
  }
}

TEST(BiasEstimator, LongStepDoesNotLowerTheRate) {
  BiasEstimator b{OrientationSettings()};
  ImuInput a = still(0.005, {0, 0, 0});
  b.update(a);
  ImuInput gap = still(4.0, {0, 0, 0});
  b.update(gap);
  ImuInput neg = still(-1.0, {0, 0, 0});
  b.update(neg);
  EXPECT_EQ(b.getMinPeriod(), 0.005);
}

TEST(BiasEstimator, RestartedEstimationNeedsAbout257SamplesToFindRest) {
  OrientationSettings s;
  BiasEstimator b(s);
  s.biasSettings.enableBiasEstimation = false;
  b.updateSettings(s);
  EXPECT_FALSE(b.isBiasValid());
  EXPECT_EQ(b.getAccelNormLowPass(), 0.0);
  s.biasSettings.enableBiasEstimation = true;
  b.updateSettings(s);
  int samples = 0;
  double firstGravity = -1;
  do {
    ImuInput in = still(0.005, {0, 0, 0}, 9.81);
    b.update(in);
    if (samples == 0) firstGravity = in.gravity;
    ++samples;
  } while (!b.isAtRest() && samples < 1000);
  EXPECT_NEAR(firstGravity, 0.025 * 9.81, 1e-12);
  EXPECT_EQ(samples, 257);
}

TEST(BiasEstimator, OnlyRotationAboutXArmsTheMovedFlag) {
  struct Row {
    Vec3 gyro;
    bool moved;
  };
  const Row rows[] = {{{0.2, 0, 0}, true},
                      {{-0.16, 0, 0}, true},
                      {{0.15, 0, 0}, false},
                      {{0, 3.0, 0}, false},
                      {{0, 0, -3.0}, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.gyro[0] + r.gyro[1] + r.gyro[2]);
    BiasEstimator b{OrientationSettings()};
    ImuInput in = still(0.005, r.gyro);
    b.update(in);
    ImuInput rest = still(0.005, {0, 0, 0});
    b.update(rest);
    EXPECT_EQ(b.hasMoved(), r.moved);  // sticky
    b.clearMoved();
    EXPECT_FALSE(b.hasMoved());
  }
}

// A resting phase lets the estimator find the gyroscope offset; the filter
// then tracks a turn about the vertical without the drift the offset causes.
TEST(BiasEstimator, RestPhaseRemovesGyroscopeBiasFromTheFilter) {
  const Vec3 bias{0.006, -0.008, 0.01};
  const double dt = 0.005;
  auto run = [&](bool estimate) {
    OrientationSettings s;
    s.biasSettings.enableBiasEstimation = estimate;
    ValentiFilter f(s);
    BiasEstimator b(s);
    test::Motion m;
    double err = 0;
    for (int i = 0; i < 3000; ++i) {  // 3 s still, then 12 s turning
      if (i == 600) m.rate = {0, 0, 30 * kDeg};
      m.step(dt);
      ImuInput in = m.input(dt, false, bias);
      b.update(in);
      err = angleBetween(toMath(f.update(in)), m.q);
    }
    return std::pair{err, b.getBias()};
  };
  const auto [withEstimate, estimated] = run(true);
  const auto [without, unused] = run(false);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(estimated[i], bias[i], 1e-4) << i;
  }
  EXPECT_LT(withEstimate, 0.3);
  EXPECT_GT(without, 5.0);
}

}  // namespace bias_estimator_test
}  // namespace velmora
