/*
 * Exercises what the two orientation filters share: building a pose from a single reading, and
 * counting the highest sample rate seen so far. The static pose function takes the tilt from the
 * accelerometer and the heading from the compass or from the orientation passed in, and reports
 * through its flag whether the result may be adopted. The rate tests feed bare time steps and
 * compare against a running maximum. The typed tests then go through whole filters, where the pose
 * code and stored state meet: the first update, updates after new settings, and an explicit reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "MotionSim.h"
#include "calc/orientation/MadgwickFilter.h"
#include "calc/orientation/ValentiFilter.h"
#include "data/QuaternionMath.h"
#include "dll/OrientationSettings.h"
#include "support/LogCapture.h"

namespace velmora {
namespace orientation_filter_base_test {

using test::angleBetween;
using test::axisAngle;
using test::kDeg;
using test::toMath;

// Angles come back in degrees, as roll, pitch and yaw at indices 0, 1 and 2.
std::vector<double> euler(const Quaternion& q) { return utils::quat2euler(utils::iqtobq(q)); }

// A rotation about z alone needs half the angle: 30 degrees gives w = cos 15 = 0.966 and z = sin
// 15 = 0.259.
Quaternion yawQuaternion(double degrees) {
  return Quaternion(std::cos(degrees * kDeg / 2), 0, 0, std::sin(degrees * kDeg / 2));
}

// Gyroscope and compass values are left unset, so with useCompass true the input asks for a
// compass reading it does not carry.
ImuInput accOnly(double ax, double ay, double az, bool useCompass = false) {
  ImuInput in(0.005, useCompass);
  in.setAcc(ax, ay, az);
  return in;
}

TEST(FixPosition, LevelNodeKeepsCurrentHeadingAsPureYaw) {
  bool applied = false;
  const Quaternion r =
      ImuFilter::fixPosition(accOnly(0, 0, kStandardGravity), yawQuaternion(30), applied);
  EXPECT_TRUE(applied);
  EXPECT_NEAR(r.x, 0, 1e-12);
  EXPECT_NEAR(r.y, 0, 1e-12);
  EXPECT_NEAR(euler(r)[2], 30, 1e-9);
}

// At roll 90 world up lies along the body's +y axis, which is why all of gravity is put into ay.
TEST(FixPosition, RolledNodeGetsRollNinetyAndKeepsYaw) {
  bool applied = false;
  const Quaternion r =
      ImuFilter::fixPosition(accOnly(0, kStandardGravity, 0), yawQuaternion(-25), applied);
  EXPECT_TRUE(applied);
  const auto e = euler(r);
  EXPECT_NEAR(e[0], 90, 1e-9);
  EXPECT_NEAR(e[1], 0, 1e-9);
  EXPECT_NEAR(e[2], -25, 1e-9);
}

TEST(FixPosition, ArbitraryPoseIsRecoveredFromAccelerometerAndCompass) {
  test::Motion m;
  // The factors apply yaw 110, pitch -20 and roll 30, body to world. The heading passed in below,
  // -70, is exactly 180 degrees from 110, so a result that kept any of it would miss the
  // tolerance.
  m.q = axisAngle(0, 0, 1, 110 * kDeg) * axisAngle(0, 1, 0, -20 * kDeg) *
        axisAngle(1, 0, 0, 30 * kDeg);
  test::LogCapture log(0);
  bool applied = false;
  const Quaternion r = ImuFilter::fixPosition(m.input(0.005, true), yawQuaternion(-70), applied);
  EXPECT_TRUE(applied);
  EXPECT_LT(angleBetween(toMath(r), m.q), 1e-6);
  ASSERT_EQ(log.Messages().size(), 1u);
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
  EXPECT_EQ(log.Messages()[0].rfind("Setting yaw with compass, old=", 0), 0u) << log.Messages()[0];
  EXPECT_NE(log.Messages()[0].find(", new=110"), std::string::npos) << log.Messages()[0];
}

TEST(FixPosition, CompassWantedButMissingKeepsHeadingAndIsNotApplied) {
  test::Motion m;
  m.q = axisAngle(1, 0, 0, 15 * kDeg);
  ImuInput in(0.005, true);
  const ImuInput full = m.input(0.005, true);
  in.setAcc(full.acc[0], full.acc[1], full.acc[2]);
  // Starts as true so that the false expected below has to be written by the call. The tilt is
  // still corrected to 15 degrees in the returned value; only the flag tells the caller that the
  // heading lacks its compass.
  bool applied = true;
  const Quaternion r = ImuFilter::fixPosition(in, yawQuaternion(40), applied);
  EXPECT_FALSE(applied);
  const auto e = euler(r);
  EXPECT_NEAR(e[0], 15, 1e-9);
  EXPECT_NEAR(e[2], 40, 1e-9);
}

// Turning up into down is possible about any horizontal axis, so gravity alone does not fix the
// answer. The expected choice is x, with positive sign: (0, 1, 0, 0).
TEST(FixPosition, UpsideDownNodeIsTurnedHalfwayAboutX) {
  bool applied = false;
  const Quaternion r =
      ImuFilter::fixPosition(accOnly(0, 0, -kStandardGravity), yawQuaternion(0), applied);
  EXPECT_TRUE(applied);
  EXPECT_NEAR(r.w, 0, 1e-12);
  EXPECT_NEAR(r.x, 1, 1e-12);
  EXPECT_NEAR(r.y, 0, 1e-12);
  EXPECT_NEAR(r.z, 0, 1e-12);

  // With a heading to keep, the body's down axis still maps to world up.
  const Quaternion k =
      ImuFilter::fixPosition(accOnly(0, 0, -kStandardGravity), yawQuaternion(50), applied);
  const Vec3 up = test::toBody(toMath(k), {0, 0, 1});
  EXPECT_NEAR(up[2], -1, 1e-12);
  // Nested hypot calls give the norm of all four components, which must stay 1 after heading and
  // half turn are combined.
  EXPECT_NEAR(std::hypot(k.w, k.x, std::hypot(k.y, k.z)), 1, 1e-12);
  EXPECT_NEAR(euler(k)[2], 50, 1e-9);
}

TEST(FixPosition, ZeroAccelerometerLeavesOrientationUntouched) {
  bool applied = true;
  const Quaternion current = yawQuaternion(12);
  const Quaternion r = ImuFilter::fixPosition(accOnly(0, 0, 0), current, applied);
  EXPECT_FALSE(applied);
  // Compared exactly, without a tolerance: with no gravity direction the orientation must come
  // back as passed, not recomputed.
  EXPECT_EQ(r.w, current.w);
  EXPECT_EQ(r.z, current.z);
}

TEST(RateIncreased, RisesOnlyWhenTheRoundedRateExceedsAllBefore) {
  struct Row {
    double dt;
    bool rise;
    uint32_t maxRate;
  };
  const Row rows[] = {
      {0.01, true, 100},     // first step
      {0.01, false, 100},    // same rate
      {0.0099, true, 101},   // 101.01 rounds to 101
      {0.0101, false, 101},  // 99
      {0.0101, false, 101}, {0.0, false, 101},
      {-0.01, false, 101},  {0.00990099, false, 101},  // 101.000 again
  };
  OrientationSettings s;
  ValentiFilter f(s);
  // One filter serves all rows, so each expectation depends on the rows before it: 0.0101 gives
  // 99, which is no rise only because 101 was already reached.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dt);
    EXPECT_EQ(f.rateIncreased(ImuInput(r.dt, false)), r.rise);
    EXPECT_EQ(f.getMaxRate(), r.maxRate);
  }
}

TEST(RateIncreased, StepsOutsideTheCountingRangeOnAFreshFilter) {
  struct Row {
    double dt;
    bool rise;
    uint32_t maxRate;
  };
  const Row rows[] = {
      {0.0, false, 0},
      {-1.0, false, 0},
      {2.5, false, 0},  // rounds to 0
      {std::numeric_limits<double>::quiet_NaN(), false, 0},
      {2.0, true, 1},                                       // 0.5 rounds away from zero
      {1e-15, true, std::numeric_limits<uint32_t>::max()},  // capped, not overflowed
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.dt);
    // A new filter per row keeps the highest rate at 0 beforehand. Thus 2.5 s gives 0.4, rounded
    // to 0 and no rise, while 1e-15 s gives 1e15, beyond uint32_t, and must end at its maximum.
    MadgwickFilter f{OrientationSettings()};
    EXPECT_EQ(f.rateIncreased(ImuInput(r.dt, false)), r.rise);
    EXPECT_EQ(f.getMaxRate(), r.maxRate);
  }
}

// A dt that repeats the one before is not rounded again: the answers over a
// run with repeats, signed zeros, NaN and steps outside the counting range
// are those of a filter that rounds every dt afresh (a new filter given the
// highest rate so far), also after setSettings clears the highest rate.
TEST(RateIncreased, RepeatedStepsGiveTheAnswersOfStepsRoundedAfresh) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double run[] = {0.005, 0.005, 0.0,   -0.0,  0.0,   0.01, 0.005, 0.004, 0.004, nan,
                        nan,   0.004, 1e-15, 1e-15, 0.001, -1.0, -1.0,  2.0,   2.0,   0.005};
  // The rate of one dt, rounded by a filter that never saw another.
  const auto rateOf = [](double dt) {
    MadgwickFilter fresh{OrientationSettings()};
    fresh.rateIncreased(ImuInput(dt, false));
    return fresh.getMaxRate();
  };
  OrientationSettings s;
  ValentiFilter f(s);
  // Clearing at 8 and 13 lands on the second of two equal steps. At 8 the step 0.004 repeats, yet
  // its rate of 250 must count as a rise again because the highest is back to 0. Without a clear
  // after 1e-15 nothing later could rise, as the maximum is already reached.
  for (const size_t clearAt : {size_t{0}, size_t{2}, size_t{8}, size_t{13}}) {
    SCOPED_TRACE(clearAt);
    f.setSettings(s);  // the highest rate back to 0
    uint32_t highest = 0;
    for (size_t i = 0; i < std::size(run); ++i) {
      SCOPED_TRACE(i);
      if (i == clearAt && i != 0) {
        f.setSettings(s);
        highest = 0;
      }
      const uint32_t rate = rateOf(run[i]);
      // The rise is judged against the highest rate before this step, so highest may only be
      // updated afterwards.
      EXPECT_EQ(f.rateIncreased(ImuInput(run[i], false)), rate > highest);
      highest = std::max(highest, rate);
      EXPECT_EQ(f.getMaxRate(), highest);
    }
  }
}

// Both algorithms: the first update re-levels, so does the first one after
// setSettings; in between a tilted reading is only blended in slowly.
template <class F>
class RelevelTest : public ::testing::Test {};
using Filters = ::testing::Types<ValentiFilter, MadgwickFilter>;
TYPED_TEST_SUITE(RelevelTest, Filters);

TYPED_TEST(RelevelTest, FirstUpdateAndFirstAfterSetSettingsRelevel) {
  OrientationSettings s;
  s.initialYaw = 30;
  TypeParam f(s);
  EXPECT_NEAR(euler(f.getQuaternion())[2], 30, 1e-9);

  const double g = kStandardGravity;
  const double r45 = 45 * kDeg;
  ImuInput tilted(0.005, false);
  // Gravity split evenly between y and z is the reading of a node at rest with roll 45.
  tilted.setAcc(0, g * std::sin(r45), g * std::cos(r45));
  tilted.setGyro(0, 0, 0);
  auto e = euler(f.update(tilted));
  EXPECT_NEAR(e[0], 45, 0.5);
  EXPECT_NEAR(e[2], 30, 0.5);

  ImuInput level(0.005, false);
  level.setAcc(0, 0, g);
  level.setGyro(0, 0, 0);
  e = euler(f.update(level));
  // The bound separates blending from re-levelling, which would bring the roll to about 0 at once.
  EXPECT_GT(e[0], 40);  // one step does not undo the tilt

  f.setSettings(s);
  EXPECT_EQ(f.getMaxRate(), 0u);
  e = euler(f.update(level));
  EXPECT_NEAR(e[0], 0, 0.5);
  EXPECT_NEAR(e[2], 30, 0.5);
}

// Unlike the static function, which returns a levelled pose even when the flag is false, the
// filter's reset hands back its own unchanged orientation in that case. Once a compass value
// completes the same input, the new pose is both returned and stored.
TYPED_TEST(RelevelTest, ResetOrientationAdoptsOnlyWhenApplied) {
  TypeParam f{OrientationSettings()};
  ImuInput in(0.005, true);
  in.setAcc(0, kStandardGravity, 0);
  bool applied = true;
  const Quaternion r = f.resetOrientation(in, applied);
  EXPECT_FALSE(applied);
  EXPECT_NEAR(euler(r)[0], 0, 1e-9);  // unchanged: still level

  in.setMag(0.3, 0, -0.4);
  const Quaternion r2 = f.resetOrientation(in, applied);
  EXPECT_TRUE(applied);
  EXPECT_NEAR(euler(r2)[0], 90, 1e-9);
  EXPECT_NEAR(euler(f.getQuaternion())[0], 90, 1e-9);
}

}  // namespace orientation_filter_base_test
}  // namespace velmora
