// The filters on synthetic motion: settling to level, tracking rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "MotionSim.h"
#include "NorthSim.h"
#include "calc/orientation/KalmanFilter.h"
#include "calc/orientation/MadgwickFilter.h"
#include "calc/orientation/ValentiFilter.h"
#include "calc/orientation/VersatileFilter.h"
#include "data/QuaternionMath.h"
#include "dll/OrientationSettings.h"

namespace velmora {
namespace filter_scenario_test {

using test::angleBetween;
using test::axisAngle;
using test::kDeg;
using test::toMath;

struct Algo {
  const char* name;
  uint32_t algorithm;
  double settleSeconds;  // to bring a 25 degree tilt below 0.5 degree
};

std::unique_ptr<ImuFilter> make(uint32_t algorithm, bool useCompass = false) {
  OrientationSettings s;
  s.algorithm = algorithm;
  s.useCompass = useCompass;
  switch (algorithm) {
    case 0: return std::make_unique<MadgwickFilter>(s);
    case 2: return std::make_unique<KalmanFilter>(s);
    case 3: return std::make_unique<VersatileFilter>(s);
    default: return std::make_unique<ValentiFilter>(s);
  }
}

class FilterScenario : public ::testing::TestWithParam<Algo> {};

TEST_P(FilterScenario, StaticNodeSettlesToLevel) {
  auto f = make(GetParam().algorithm);
  const double dt = 0.005;
  // First reading tilted (the filter levels to it), then the node lies flat.
  test::Motion m;
  m.q = axisAngle(1, -1, 0, 25 * kDeg);
  f->update(m.input(dt, false));
  m.q = utils::MathQuaternion(1, 0, 0, 0);
  const int steps = static_cast<int>(GetParam().settleSeconds / dt);
  double first = 0;
  for (int i = 0; i < steps; ++i) {
    const double err = test::tiltError(m.q, toMath(f->update(m.input(dt, false))));
    if (i == 0) first = err;
  }
  EXPECT_GT(first, 20.0);
  EXPECT_LT(test::tiltError(m.q, toMath(f->getQuaternion())), 0.5);
}

TEST_P(FilterScenario, ConstantRateAboutEachAxisIsTracked) {
  const double dt = 0.005;
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    auto f = make(GetParam().algorithm);
    test::Motion m;
    m.q = axisAngle(0, 0, 1, 20 * kDeg) * axisAngle(1, 0, 0, 10 * kDeg);
    m.rate[axis] = 60 * kDeg;
    // The first sample levels at the filter's starting heading; start there.
    f->update(m.input(dt, false));
    m.q = toMath(f->getQuaternion());
    double worst = 0;
    for (int i = 0; i < 2000; ++i) {  // 10 s, more than a full turn
      m.step(dt);
      worst = std::max(worst, angleBetween(toMath(f->update(m.input(dt, false))), m.q));
    }
    EXPECT_LT(worst, 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, FilterScenario,
                         ::testing::Values(Algo{"Madgwick", 0, 10.0}, Algo{"Valenti", 1, 80.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The filters that use the compass in the north-along-y frame (NorthSim.h): a
// constant rotation about a skew axis, tracked within a degree.
struct CompassAlgo {
  const char* name;
  uint32_t algorithm;
  bool levelFirst;  // one input before the motion starts, levelled within 0.5 degree
  int steps;
  int ignored;  // first steps not counted while the filter settles
};

class CompassRotation : public ::testing::TestWithParam<CompassAlgo> {};

TEST_P(CompassRotation, TracksAConstantRotationWithCompass) {
  const CompassAlgo& a = GetParam();
  auto f = make(a.algorithm, true);
  test::Motion m;
  m.q = axisAngle(1, 2, 3, 0.7);
  m.rate = {0.4, -0.3, 0.9};
  const double dt = 0.01;
  if (a.levelFirst) {
    f->update(test::northInput(m, dt, true));
    EXPECT_LT(angleBetween(toMath(f->getQuaternion()), m.q), 0.5);
  }
  double worst = 0;
  for (int i = 0; i < a.steps; ++i) {
    m.step(dt);
    const Quaternion q = f->update(test::northInput(m, dt, true));
    if (i >= a.ignored) worst = std::max(worst, angleBetween(toMath(q), m.q));
  }
  EXPECT_LT(worst, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, CompassRotation,
                         ::testing::Values(CompassAlgo{"Kalman", 2, false, 2000, 11},
                                           CompassAlgo{"Versatile", 3, true, 3000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The versatile filter through motion and rest at rates and time constants
// where a low-pass filter's time constant falls below half the sample time
// (there it must pass its input through: the second-order design would have a
// pole outside the unit circle). Defaults where a field is NaN.
struct VersatileRow {
  const char* name;
  double rateHz;
  bool compass;
  double tauAcc;
};

void PrintTo(const VersatileRow& row, std::ostream* os) { *os << row.name; }

class VersatileScenario : public ::testing::TestWithParam<VersatileRow> {};

TEST_P(VersatileScenario, EndsWithinOneDegreeOfTheTruthAfterRest) {
  const VersatileRow& row = GetParam();
  OrientationSettings s;
  s.algorithm = 3;
  s.useCompass = row.compass;
  if (!std::isnan(row.tauAcc)) s.vqfSettings.tauAcc = row.tauAcc;
  VersatileFilter f(s);
  const double dt = 1.0 / row.rateHz;

  test::Motion m;
  m.q = axisAngle(1, -1, 0.5, 30 * kDeg);
  f.update(test::northInput(m, dt, row.compass));
  // Without compass the heading is the filter's own: start the truth there.
  if (!row.compass) m.q = toMath(f.getQuaternion());

  // Motion in a clean field (long enough for the field to be accepted as the
  // reference), then rest beside a magnet: a stronger field turned by 60
  // degrees, which must be rejected rather than followed.
  struct Segment {
    Vec3 rateDeg;
    double seconds;
    double fieldNorm;
    double fieldTurnDeg;
  };
  const Segment segments[] = {{{30, -20, 45}, 4, 0.4, 0},
                              {{0, 40, 0}, 2, 0.4, 0},
                              {{-35, 0, -25}, 3, 0.4, 0},
                              {{0, 0, 50}, 12, 0.4, 0},
                              {{0, 0, 0}, 10, 0.64, 60}};
  // A compass is never noise-free: 1 % of the field on each axis.
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0.0, 0.004);
  for (const Segment& seg : segments) {
    m.rate = {seg.rateDeg[0] * kDeg, seg.rateDeg[1] * kDeg, seg.rateDeg[2] * kDeg};
    const int steps = static_cast<int>(std::lround(seg.seconds * row.rateHz));
    for (int i = 0; i < steps; ++i) {
      m.step(dt);
      ImuInput in =
          test::northInput(m, dt, row.compass, {0, 0, 0}, seg.fieldNorm, seg.fieldTurnDeg * kDeg);
      if (row.compass)
        in.setMag(in.mag[0] + noise(rng), in.mag[1] + noise(rng), in.mag[2] + noise(rng));
      f.update(in);
    }
  }
  EXPECT_LT(angleBetween(toMath(f.getQuaternion()), m.q), 1.0);
}

constexpr double kDefault = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Rows, VersatileScenario,
    ::testing::Values(VersatileRow{"Compass100HzDefaults", 100, true, kDefault},
                      VersatileRow{"NoCompass100HzDefaults", 100, false, kDefault},
                      // magCurrentTau 0.05 s is below half of 125 ms
                      VersatileRow{"Compass8HzDefaults", 8, true, kDefault},
                      VersatileRow{"NoCompass100HzTauAccBelowHalfTs", 100, false, 0.004},
                      VersatileRow{"NoCompass100HzTauAccNegative", 100, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace filter_scenario_test
}  // namespace velmora
