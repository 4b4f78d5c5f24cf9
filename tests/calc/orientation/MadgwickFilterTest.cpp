#include <gtest/gtest.h>

#include <cmath>

#include "MotionSim.h"
#include "calc/orientation/MadgwickFilter.h"
#include "data/QuaternionMath.h"
#include "dll/OrientationSettings.h"
#include "support/LogCapture.h"

namespace velmora {
namespace madgwick_filter_test {

using test::angleBetween;
using test::axisAngle;
using test::kDeg;
using test::toMath;

// A filter that has had its first (re-levelling) update on a level node.
MadgwickFilter startedLevel(double beta, double dt) {
  OrientationSettings s;
  s.madgwickSettings.gainBeta = beta;
  MadgwickFilter f(s);
  ImuInput in(dt, false);
  in.setAcc(0, 0, kStandardGravity);
  in.setGyro(0, 0, 0);
  f.update(in);
  return f;
}

TEST(MadgwickFilter, ZeroGainIsPureGyroscopeIntegration) {
  const double dt = 0.01;
  MadgwickFilter f = startedLevel(0.0, dt);
  // Readings that disagree with the motion: with beta 0 they have no effect.
  const double wx = 0.3, wy = -0.2, wz = 0.5;
  utils::MathQuaternion expected(1, 0, 0, 0);
  for (int i = 0; i < 100; ++i) {
    ImuInput in(dt, false);
    in.setAcc(1, 2, 3);
    in.setGyro(wx, wy, wz);
    const Quaternion q = f.update(in);
    expected = expected + expected * utils::MathQuaternion(0, wx, wy, wz) * (dt / 2);
    expected /= boost::math::abs(expected);
    ASSERT_LT(angleBetween(toMath(q), expected), 1e-9) << "step " << i;
  }
}

TEST(MadgwickFilter, CorrectionCannotTurnTheHeading) {
  // Level node, compass says 40 degrees away: the heading stays where the
  // gyroscope put it.
  const double dt = 0.005;
  MadgwickFilter f = startedLevel(0.5, dt);
  test::Motion m;
  m.q = axisAngle(0, 0, 1, 40 * kDeg);
  for (int i = 0; i < 2000; ++i) {
    ImuInput in = m.input(dt, true);
    in.setGyro(0, 0, 0.1);
    f.update(in);
  }
  // The compass only leaves a small tilt; the heading is the gyroscope's
  // 57.3 degrees, not pulled towards the compass.
  const double yaw = utils::quat2euler(utils::iqtobq(f.getQuaternion()))[2];
  EXPECT_NEAR(yaw, 0.1 * 2000 * dt / kDeg, 0.2);
}

TEST(MadgwickFilter, CompassNormAboveOneIsLoggedAndResetsTheReference) {
  const double dt = 0.005;
  MadgwickFilter f = startedLevel(0.1, dt);
  test::LogCapture log(2);
  ImuInput in(dt, true);
  in.setAcc(0, 0, kStandardGravity);
  in.setGyro(0, 0, 0);
  in.setMag(1.2, 0, 0);
  const Quaternion q = f.update(in);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "MARG: avoiding high compass norm=1.2, c[1.2,0,0]");
  EXPECT_NEAR(q.w, 1, 1e-9);

  // A reading of norm below one is used normalised and logs nothing.
  log.Clear();
  in.setMag(0.3, 0.1, -0.4);
  f.update(in);
  EXPECT_TRUE(log.Messages().empty());
}

TEST(MadgwickFilter, ZeroCompassIsLoggedAndGivesAFiniteStep) {
  const double dt = 0.005;
  MadgwickFilter f = startedLevel(0.1, dt);
  test::LogCapture log(2);
  ImuInput in(dt, true);
  in.setAcc(0, 0, kStandardGravity);
  in.setGyro(0.1, 0, 0);
  in.setMag(0, 0, 0);
  const Quaternion q = f.update(in);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0], "MARG: avoiding high compass norm=0, c[0,0,0]");
  EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
}

}  // namespace madgwick_filter_test
}  // namespace velmora
