// The registry with the Kalman (2) and versatile (3) algorithms, end to end
// from samples to orientations.
#include <gtest/gtest.h>

#include <cmath>

#include "MotionSim.h"
#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDR_API.h"
#include "data/QuaternionMath.h"
#include "dll/OrientationSettings.h"
#include "support/LogCapture.h"

namespace velmora {
namespace registry_kalman_versatile_test {

using test::kDeg;

constexpr double g = kStandardGravity;

Sample sampleAt(double t, const Vec3& acc, const Vec3& gyroDeg) {
  Sample s;
  s.SetTimestamp(t, true);
  s.SetAccelerometer(acc[0], acc[1], acc[2]);
  s.SetGyroscope(gyroDeg[0], gyroDeg[1], gyroDeg[2]);
  return s;
}

double tilt(const Quaternion& q) {
  return test::tiltError(utils::MathQuaternion(1, 0, 0, 0), utils::iqtobq(q));
}

class RegistryAlgorithms : public ::testing::Test {
protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  void reset() {
    enableOrientation(true);
    updateOrientationSettings(OrientationSettings());
    removeOrientationAlgorithms(L"");
    pdr::Enable(false);
  }
  void use(const OrientationSettings& s) {
    updateOrientationSettings(s);
    removeOrientationAlgorithms(L"");
  }
};

TEST_F(RegistryAlgorithms, KalmanAndVersatileLevelThenFollowTheGyroscope) {
  for (uint32_t algorithm : {2u, 3u}) {
    SCOPED_TRACE(algorithm);
    OrientationSettings s;
    s.algorithm = algorithm;
    use(s);
    test::LogCapture log(-1);
    auto e = getOrientationAlgorithm(L"COM1", 1, false);
    ASSERT_TRUE(e->hasFilter());
    EXPECT_TRUE(log.Messages().empty());

    // First sample: rolled by 90 degrees, levelled at once.
    test::Motion m;
    m.q = test::axisAngle(1, 0, 0, 90 * kDeg);
    double t = 10.0;
    const Vec3 a0 = test::toBody(m.q, {0, 0, g});
    const Quaternion first = e->update(sampleAt(t, a0, {0, 0, 0}));
    EXPECT_TRUE(e->isInitialised());
    EXPECT_NEAR(utils::quat2euler(utils::iqtobq(first))[0], 90, 1e-6);

    // Then a turn about the world vertical (body -y at this roll), 45 deg/s
    // for 2 s at 100 Hz, with consistent accelerometer readings.
    m.rate = {0, -45 * kDeg, 0};
    Quaternion q;
    for (int i = 0; i < 200; ++i) {
      m.step(0.01);
      const Vec3 a = test::toBody(m.q, {0, 0, g});
      q = e->update(sampleAt(t += 0.01, a, {0, -45, 0}));
    }
    EXPECT_LT(test::angleBetween(utils::iqtobq(q), m.q), 1.0);
  }
}

// Spin about x with readings that stay level, so the estimate ends up tilted,
// then lie still; reports the largest change of tilt in one still sample.
double largestJumpAtRest(const std::shared_ptr<OrientationAlgorithmImpl>& e) {
  double t = 0.005;
  for (int i = 0; i < 40; ++i) e->update(sampleAt(t += 0.005, {0, 0, g}, {0, 0, 0}));
  for (int i = 0; i < 100; ++i) e->update(sampleAt(t += 0.005, {0, 0, g}, {60, 0, 0}));
  double previous = tilt(e->update(sampleAt(t += 0.005, {0, 0, g}, {0, 0, 0})));
  double jump = 0;
  for (int i = 0; i < 400; ++i) {
    const double now = tilt(e->update(sampleAt(t += 0.005, {0, 0, g}, {0, 0, 0})));
    jump = std::max(jump, std::fabs(now - previous));
    previous = now;
  }
  return jump;
}

TEST_F(RegistryAlgorithms, VersatileBiasEstimationSwitchesTheSeparateEstimatorOff) {
  struct Row {
    const char* name;
    bool motionBias;
    bool restBias;
    bool expectRestReset;
  };
  const Row rows[] = {
      {"own estimation on", true, true, false},
      {"rest estimation only", false, true, false},
      {"motion estimation only", true, false, false},
      {"own estimation off", false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OrientationSettings s;
    s.algorithm = 3;
    s.resetInRest = true;
    s.vqfSettings.motionBiasEstEnabled = row.motionBias;
    s.vqfSettings.restBiasEstEnabled = row.restBias;
    use(s);
    const double jump = largestJumpAtRest(getOrientationAlgorithm(L"COM1", 1, false));
    // A rest reset re-levels in one sample; the filter alone corrects slowly.
    if (row.expectRestReset) {
      EXPECT_GT(jump, 5.0);
    } else {
      EXPECT_LT(jump, 1.0);
    }
  }
}

}  // namespace registry_kalman_versatile_test
}  // namespace velmora
