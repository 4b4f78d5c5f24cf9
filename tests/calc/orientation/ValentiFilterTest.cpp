/*
 * Checks the complementary filter core on its own, then the ValentiFilter wrapper that is driven
 * through settings and ImuInput. Several core tests put the filter in a known orientation, apply
 * one update and compare the quaternion, which isolates a single accelerometer or compass
 * correction. The wrapper tests give a level reading first, so that a tilted one afterwards shows
 * how strongly the running estimate is corrected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MotionSim.h"
#include "calc/orientation/ValentiFilter.h"
#include "data/QuaternionMath.h"
#include "dll/OrientationSettings.h"

namespace velmora {
namespace valenti_filter_test {

using imu_tools::ComplementaryFilter;
using test::angleBetween;
using test::axisAngle;
using test::kDeg;
using test::toMath;

Quaternion orientation(const ComplementaryFilter& f) {
  Quaternion q;
  f.getOrientation(q.w, q.x, q.y, q.z);
  return q;
}

bool finite(const Quaternion& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

TEST(ComplementaryFilter, OrientationRoundTripsThroughTheConjugateState) {
  ComplementaryFilter f;
  // The four halves form an exact unit quaternion in binary, so the comparisons below can be
  // exact. The nonzero vector part would come back with flipped signs if only one of setter and
  // getter conjugated.
  f.setOrientation(0.5, -0.5, 0.5, 0.5);
  const Quaternion q = orientation(f);
  EXPECT_EQ(q.w, 0.5);
  EXPECT_EQ(q.x, -0.5);
  EXPECT_EQ(q.y, 0.5);
  EXPECT_EQ(q.z, 0.5);
}

TEST(ComplementaryFilter, GainSettersAcceptOnlyZeroToOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double gain;
    bool accepted;
  };
  // NaN fails every comparison, so a check that only rejects values below 0 or above 1 would let
  // it through. Both limits themselves are valid gains.
  const Row rows[] = {{0.0, true},  {1.0, true},   {0.3, true},
                      {1.5, false}, {-0.1, false}, {nan, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.gain);
    ComplementaryFilter f;
    EXPECT_EQ(f.setAccelGain(r.gain), r.accepted);
    EXPECT_EQ(f.setCompassGain(r.gain), r.accepted);
    // The filter is new for each row, so a rejected gain must leave the default of 0.01 in place.
    EXPECT_EQ(f.getAccelGain(), r.accepted ? r.gain : 0.01);
    EXPECT_EQ(f.getCompassGain(), r.accepted ? r.gain : 0.01);
  }
}

TEST(ComplementaryFilter, AdaptiveFactorRampsBetweenTenAndTwentyPercent) {
  struct Row {
    double ratio;  // |a| / gravity
    double gravity;
    double factor;
  };
  const double g = kStandardGravity;
  // The factor falls linearly from 1 at 10 percent deviation to 0 at 20 percent: a ratio of 1.15
  // gives (0.20 - 0.15) / 0.10 = 0.5, and 0.85 gives the same. With zero gravity there is no ratio
  // to form, and the factor must be 0 rather than NaN or infinity.
  const Row rows[] = {{1.0, g, 1.0},  {1.09, g, 1.0},  {0.92, g, 1.0},
                      {1.15, g, 0.5}, {0.85, g, 0.5},  {0.79, g, 0.0},
                      {1.21, g, 0.0}, {1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ratio);
    ComplementaryFilter f;
    f.setGravity(r.gravity);
    // The reading is scaled by the standard g, not by the row's gravity, so the row {1.0, 0.0,
    // 0.0} pairs a normal reading with zero gravity. Since 0.6 and 0.8 form a unit vector, its
    // length is exactly the intended n up to rounding.
    const double n = r.ratio * g;
    EXPECT_NEAR(f.getAdaptiveGain(0, n * 0.6, n * 0.8), r.factor, 1e-9);
  }
}

TEST(ComplementaryFilter, BlendOfOneSecondAtDefaultGainIsATenthOfTheCorrection) {
  // The correction is a half turn about x. A weight of 0.1 mixes it linearly with the identity to
  // (0.9, 0.1, 0, 0), which is then normalised to about (0.994, 0.110); spherical interpolation
  // would give about (0.988, 0.156).
  double w = 0, x = 1, y = 0, z = 0;
  imu_tools::blendCorrection(0.0005, 1.0, w, x, y, z);
  const double n = std::hypot(0.9, 0.1);
  EXPECT_NEAR(w, 0.9 / n, 1e-12);
  EXPECT_NEAR(x, 0.1 / n, 1e-12);
}

TEST(ComplementaryFilter, FullAccelerometerGainLevelsInOneStepWithoutTouchingHeading) {
  ComplementaryFilter f;
  f.setAdaptiveGainEnabled(false);
  ASSERT_TRUE(f.setAccelGain(1.0));
  const auto start = axisAngle(0, 0, 1, 70 * kDeg) * axisAngle(1, 1, 0, 35 * kDeg);
  f.setOrientation(start.R_component_1(), start.R_component_2(), start.R_component_3(),
                   start.R_component_4());
  // The node itself is level; the accelerometer says so.
  f.update(0, 0, kStandardGravity, 0, 0, 0, 0, 0, 0, false, 1.0 / 200);
  const Quaternion q = orientation(f);
  EXPECT_LT(test::tiltError(axisAngle(0, 0, 1, 1.0), toMath(q)), 1e-4);
  // The correction, seen in the world frame, turns about a horizontal axis.
  const auto turn = toMath(q) * boost::math::conj(start);
  EXPECT_NEAR(turn.R_component_4(), 0, 1e-12);
  // Without this check a filter that did nothing would pass the one above. Removing 35 degrees of
  // tilt needs a vector part of sin(17.5 degrees), about 0.30, so 0.1 leaves ample margin.
  EXPECT_GT(std::fabs(turn.R_component_2()) + std::fabs(turn.R_component_3()), 0.1);
}

TEST(ComplementaryFilter, FullCompassGainTurnsHeadingInOneStep) {
  ComplementaryFilter f;
  ASSERT_TRUE(f.setCompassGain(1.0));
  test::Motion m;
  m.q = axisAngle(0, 0, 1, 50 * kDeg);
  const ImuInput in = m.input(1.0 / 200, true);
  f.update(in.acc[0], in.acc[1], in.acc[2], 0, 0, 0, in.mag[0], in.mag[1], in.mag[2], true, in.dt);
  EXPECT_LT(angleBetween(toMath(orientation(f)), m.q), 1e-6);
}

// Predicted gravity straight down, a compass without horizontal part, and a
// field exactly along -x: the correction is undefined and must be skipped.
TEST(ComplementaryFilter, UndefinedCorrectionsLeaveAFiniteStateUnchanged) {
  struct Row {
    const char* name;
    Quaternion start;
    Vec3 mag;
    bool compass;
  };
  // A field of strength 0.5 dipping by 60 degrees has a horizontal part c of 0.25 and a vertical
  // part s of about 0.433.
  const double c = 0.5 * std::cos(60 * kDeg), s = 0.5 * std::sin(60 * kDeg);
  // Upside down, measured and predicted gravity are opposite, so no single axis for the correction
  // exists. The other starts are level and agree with the accelerometer, which leaves the compass
  // as the only source of a correction. In the last row the half turn about z maps body +x to
  // world -x.
  const Row rows[] = {
      {"upside down", Quaternion(0, 1, 0, 0), {0, 0, 0}, false},
      {"zero compass", Quaternion(1, 0, 0, 0), {0, 0, 0}, true},
      {"vertical compass", Quaternion(1, 0, 0, 0), {0, 0, -0.5}, true},
      {"field along -x", Quaternion(0, 0, 0, 1), {c, 0, -s}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ComplementaryFilter f;
    // With gains this large, a correction that was not skipped would move the state far beyond the
    // 1e-9 tolerance.
    ASSERT_TRUE(f.setAccelGain(0.5));
    ASSERT_TRUE(f.setCompassGain(0.5));
    f.setOrientation(r.start.w, r.start.x, r.start.y, r.start.z);
    f.update(0, 0, kStandardGravity, 0, 0, 0, r.mag[0], r.mag[1], r.mag[2], r.compass, 0.005);
    const Quaternion q = orientation(f);
    ASSERT_TRUE(finite(q));
    EXPECT_LT(angleBetween(toMath(q), toMath(r.start)), 1e-9);

    // The filter still works afterwards: a small rotation is integrated.
    f.update(0, 0, kStandardGravity, 0, 0, 1.0, r.mag[0], r.mag[1], r.mag[2], r.compass, 0.005);
    const Quaternion q2 = orientation(f);
    ASSERT_TRUE(finite(q2));
    // The nested hypot gives the length of all four components, so this checks that the state is
    // still a unit quaternion.
    EXPECT_NEAR(std::hypot(q2.w, q2.x, std::hypot(q2.y, q2.z)), 1.0, 1e-12);
  }
}

TEST(ComplementaryFilter, RotateByQuaternionTurnsBodyVectorsIntoTheWorld) {
  // A quarter turn about z takes body x to world +y; rotating by the conjugate would give -y, so
  // the sign of y fixes the direction.
  const auto q = axisAngle(0, 0, 1, 90 * kDeg);
  double w, x, y, z;
  imu_tools::rotateByQuaternion(q.R_component_1(), q.R_component_2(), q.R_component_3(),
                                q.R_component_4(), 1, 0, 0, w, x, y, z);
  EXPECT_NEAR(w, 0, 1e-12);
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  EXPECT_NEAR(z, 0, 1e-12);
}

TEST(ValentiFilter, SettingsGainsOutsideRangeKeepThePreviousGain) {
  OrientationSettings s;
  s.valentiSettings.accelGain = 1.5;
  s.valentiSettings.compassGain = 0.2;
  s.valentiSettings.enableAdaptiveGain = false;
  ValentiFilter f(s);
  // Each gain is judged separately: 1.5 is refused while 0.2 from the same settings is taken.
  EXPECT_EQ(f.getCore().getAccelGain(), 0.01);  // the core's own default
  EXPECT_EQ(f.getCore().getCompassGain(), 0.2);
  EXPECT_FALSE(f.getCore().getAdaptiveGainEnabled());
}

TEST(ValentiFilter, SetGainsDoesNotArmARelevel) {
  OrientationSettings s;
  ValentiFilter f(s);
  ImuInput level(0.005, false);
  level.setAcc(0, 0, kStandardGravity);
  level.setGyro(0, 0, 0);
  f.update(level);
  EXPECT_EQ(f.getMaxRate(), 200u);

  ValentiAlgorithmSettings gains;
  gains.accelGain = 0.05;
  gains.enableAdaptiveGain = false;
  f.setGains(gains);
  // The rate of 1 / 0.005 s = 200 Hz was learned from the first input and must survive the change
  // of gains.
  EXPECT_EQ(f.getMaxRate(), 200u);
  EXPECT_EQ(f.getCore().getAccelGain(), 0.05);
  EXPECT_FALSE(f.getCore().getAdaptiveGainEnabled());

  // A tilted reading is now blended in, not jumped to.
  ImuInput tilted(0.005, false);
  // Gravity along body +y means a roll of 90 degrees. A relevel would jump there at once, whereas
  // one blended step stays between 1 and 10 degrees.
  tilted.setAcc(0, kStandardGravity, 0);
  tilted.setGyro(0, 0, 0);
  const double roll = utils::quat2euler(utils::iqtobq(f.update(tilted)))[0];
  EXPECT_GT(roll, 1.0);
  EXPECT_LT(roll, 10.0);
}

TEST(ValentiFilter, GravityFromTheInputSwitchesTheAdaptiveCorrectionOff) {
  OrientationSettings s;
  s.valentiSettings.accelGain = 0.1;
  ValentiFilter f(s);
  ImuInput first(0.005, false);
  first.setAcc(0, 0, kStandardGravity);
  first.setGyro(0, 0, 0);
  f.update(first);

  ImuInput tilted(0.005, false);
  tilted.setAcc(0, kStandardGravity, 0);
  tilted.setGyro(0, 0, 0);
  tilted.gravity = 0;  // as right after the estimator restarted
  EXPECT_NEAR(utils::quat2euler(utils::iqtobq(f.update(tilted)))[0], 0, 1e-9);
  // Only the gravity value differs from the previous update, so the roll that now appears shows
  // that the zero alone had held the correction back.
  tilted.gravity = kStandardGravity;
  EXPECT_GT(utils::quat2euler(utils::iqtobq(f.update(tilted)))[0], 1.0);
}

}  // namespace valenti_filter_test
}  // namespace velmora
