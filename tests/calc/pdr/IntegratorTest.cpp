// The integrator: window sizes, re-convergence after gaps and the gains it
// steers on the node's orientation engine, quiet-time statistics, altitude.
#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "WalkSim.h"
#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/Integrator.h"
#include "data/QuaternionMath.h"
#include "support/LogCapture.h"

namespace velmora::pdr {
namespace integrator_test {

using test::kGravity;

constexpr double kDt = 0.005;  // 200 samples per second

Sample quiet(double t, std::optional<double> pressure = std::nullopt,
             std::optional<double> compassMagnitude = std::nullopt) {
  Sample s;
  s.SetTimestamp(t, true);
  s.SetAccelerometer(0, 0, kGravity);
  s.SetGyroscope(0, 0, 0);
  s.SetQuaternion(Quaternion(1, 0, 0, 0));
  if (pressure) s.SetPressure(*pressure);
  if (compassMagnitude) s.SetCompass(0.6 * *compassMagnitude, 0, -0.8 * *compassMagnitude);
  return s;
}

double rollOf(const Quaternion& q) { return utils::quat2euler(utils::iqtobq(q))[0]; }

class IntegratorFixture : public ::testing::Test {
protected:
  void SetUp() override { resetRegistry(); }
  void TearDown() override { resetRegistry(); }
  static void resetRegistry() {
    enableOrientation(true);
    updateOrientationSettings(OrientationSettings());
    removeOrientationAlgorithms(L"");
  }
  static std::shared_ptr<OrientationAlgorithmImpl> engine(uint32_t node = 1) {
    return getOrientationAlgorithm(L"COM7", node, false);
  }
  static double accelGain(uint32_t node = 1) {
    return engine(node)->getSettings().valentiSettings.accelGain;
  }
  static double compassGain(uint32_t node = 1) {
    return engine(node)->getSettings().valentiSettings.compassGain;
  }
};

// --- sizes -----------------------------------------------------------------

struct SizeCase {
  uint32_t rate;
  PDRSettings settings;
  int maxLost;
  size_t gravity, pressure, magnitude, compass;
};

PDRSettings negativeLengths() {
  PDRSettings s;
  s.maxLost = -1;
  s.gravityBuffer = -0.5;
  s.compassBuffer = std::nan("");
  return s;
}

TEST(IntegratorSizes, CountsAreRateTimesSecondsRoundedHalfAwayFromZero) {
  const SizeCase cases[] = {
      {200, PDRSettings(), 5, 100, 20, 20, 500},
      // 100 × 0.025 = 2.5 -> 3; 100 × 0.125 = 12.5 -> 13, reference 260.
      {100, PDRSettings(), 3, 50, 10, 10, 260},
      // 20 × 0.025 = 0.5 -> 1; 20 × 0.125 = 2.5 -> 3.
      {20, PDRSettings(), 1, 10, 2, 2, 60},
      {0, PDRSettings(), 0, 0, 0, 0, 0},
      // Lengths that are negative or not a number hold nothing (not a
      // wrapped-around size).
      {200, negativeLengths(), 0, 0, 20, 20, 0},
  };
  for (const SizeCase& c : cases) {
    const Integrator i(L"", 1, c.settings, c.rate);
    const Integrator::Sizes s = i.GetSizes();
    EXPECT_EQ(s.maxLost, c.maxLost) << c.rate;
    EXPECT_EQ(s.gravity, c.gravity) << c.rate;
    EXPECT_EQ(s.pressure, c.pressure) << c.rate;
    EXPECT_EQ(s.magnitude, c.magnitude) << c.rate;
    EXPECT_EQ(s.compass, c.compass) << c.rate;
  }
}

// --- gaps ------------------------------------------------------------------

TEST_F(IntegratorFixture, GapBoostsAccelGainWhileOneGravityWindowIsSkipped) {
  Integrator integrator(L"COM7", 1, PDRSettings(), 200);
  double t = 10.0;
  // The first sample is far from time 0 but never starts a re-convergence.
  integrator.AddSample(quiet(t, 1000.0));
  EXPECT_EQ(accelGain(), 0.0005);
  EXPECT_EQ(integrator.GetAveragePressure(), 1000.0);  // it was used
  for (int k = 0; k < 40; ++k) integrator.AddSample(quiet(t += kDt, 1000.0));

  // A gap of 2 s: the gap sample and the next 99 are skipped with the gain
  // raised a hundredfold; their pressure is not taken.
  t += 2.0;
  for (int k = 0; k < 100; ++k) {
    EXPECT_FALSE(integrator.AddSample(quiet(t, 990.0)));
    ASSERT_DOUBLE_EQ(accelGain(), 0.05) << k;
    ASSERT_EQ(integrator.GetAveragePressure(), 1000.0) << k;
    t += kDt;
  }
  // The first later sample that is no gap restores the gain and is used.
  integrator.AddSample(quiet(t, 990.0));
  EXPECT_EQ(accelGain(), 0.0005);
  EXPECT_LT(integrator.GetAveragePressure(), 1000.0);

  // A gap backwards in time counts too.
  t -= 5.0;
  integrator.AddSample(quiet(t));
  EXPECT_DOUBLE_EQ(accelGain(), 0.05);
}

TEST_F(IntegratorFixture, EmptyGravityBufferSkipsNothingAfterAGap) {
  PDRSettings s;
  s.gravityBuffer = 0;
  Integrator integrator(L"COM7", 1, s, 200);
  double t = 1.0;
  for (int k = 0; k < 5; ++k) integrator.AddSample(quiet(t += kDt));
  integrator.AddSample(quiet(t += 3.0, 1001.0));
  EXPECT_DOUBLE_EQ(accelGain(), 0.05);
  EXPECT_EQ(integrator.GetAveragePressure(), 1001.0);  // not skipped
  integrator.AddSample(quiet(t += kDt, 1001.0));
  EXPECT_EQ(accelGain(), 0.0005);
}

// The steering writes the gains alone. Re-applying the whole settings record
// would re-level a Valenti filter and restart a Kalman or versatile filter at
// every movement and every gap: the twin entry (same samples, no steering)
// shows where the filter would have been.
TEST_F(IntegratorFixture, GainSteeringLeavesTheFilterStateAlone) {
  for (const uint32_t algorithm : {1u, 2u, 3u}) {
    SCOPED_TRACE(algorithm);
    OrientationSettings os;
    os.algorithm = algorithm;
    updateOrientationSettings(os);
    removeOrientationAlgorithms(L"");
    auto steered = engine(1);
    auto twin = engine(2);
    double te = 0.005;
    const Sample level = quiet(te);
    steered->update(level);
    twin->update(level);
    // A fast roll the accelerometer does not show: the estimate tilts.
    for (int k = 0; k < 40; ++k) {
      Sample s = quiet(te += 0.005);
      s.SetGyroscope(200, 0, 0);
      steered->update(s);
      twin->update(s);
    }
    const double tilted = rollOf(twin->update(quiet(te += 0.005)));
    steered->update(quiet(te));
    ASSERT_GT(std::fabs(tilted), 10.0);

    // The integrator sees a gap, boosts, and goes (restoring the gain).
    {
      Integrator integrator(L"COM7", 1, PDRSettings(), 200);
      integrator.AddSample(quiet(1.0));
      integrator.AddSample(quiet(1.005));
      integrator.AddSample(quiet(3.0));
      ASSERT_DOUBLE_EQ(steered->getSettings().valentiSettings.accelGain, 0.05);
    }
    const Quaternion a = steered->update(quiet(te += 0.005));
    const Quaternion b = twin->update(quiet(te));
    EXPECT_NEAR(rollOf(a), rollOf(b), 1e-9);
    EXPECT_EQ(steered->getSettings().valentiSettings.accelGain, 0.0005);
  }
}

struct Departure {
  const char* name;
  int samplesAfterGap;          // fed after the gap sample before the integrator goes
  std::optional<double> other;  // a gain someone else sets before it goes
  bool engineDuringGap;         // orientation on while the gap is handled
  double expected;
};

void PrintTo(const Departure& c, std::ostream* os) { *os << c.name; }

class IntegratorDeparture : public IntegratorFixture,
                            public ::testing::WithParamInterface<Departure> {};

TEST_P(IntegratorDeparture, BoostedGainDoesNotOutliveTheIntegrator) {
  const Departure& c = GetParam();
  {
    Integrator integrator(L"COM7", 1, PDRSettings(), 200);
    double t = 1.0;
    for (int k = 0; k < 5; ++k) integrator.AddSample(quiet(t += kDt));
    if (!c.engineDuringGap) enableOrientation(false);
    integrator.AddSample(quiet(t += 2.0));
    for (int k = 0; k < c.samplesAfterGap; ++k) integrator.AddSample(quiet(t += kDt));
    enableOrientation(true);
    if (c.other) {
      ValentiAlgorithmSettings g = engine()->getSettings().valentiSettings;
      g.accelGain = *c.other;
      engine()->updateValentiGains(g);
    }
  }
  EXPECT_DOUBLE_EQ(accelGain(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegratorDeparture,
                         ::testing::Values(
                             // Dropped while its samples are skipped (rate change, switch-off,
                             // closed source, reset): the engine gets its gain back.
                             Departure{"DuringSkip", 30, std::nullopt, true, 0.0005},
                             Departure{"RightAfterGap", 0, std::nullopt, true, 0.0005},
                             // Restored already: a gain set since stays.
                             Departure{"AfterRestore", 150, 0.003, true, 0.003},
                             // Someone else changed the boosted gain meanwhile: theirs stays.
                             Departure{"ChangedMeanwhile", 30, 0.002, true, 0.002},
                             // No engine at the gap: nothing was boosted, nothing is restored.
                             Departure{"NoEngine", 30, std::nullopt, false, 0.0005}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- restarts ----------------------------------------------------------------

// A stride after the still period that ends the awaiting; one sample in the
// middle of the swing reports `lost` lost samples.
int stepsWithLossInSwing(uint32_t lost) {
  test::WalkSim walk(200);
  walk.Still(6.0);
  walk.Step({0, 0.7, 0});
  walk.Samples()[walk.Samples().size() - 150].SetLostSamples(lost);
  Integrator integrator(L"", 1, PDRSettings(), 200);
  int steps = 0;
  for (const Sample& s : walk.Samples()) steps += integrator.AddSample(s) ? 1 : 0;
  return steps;
}

TEST_F(IntegratorFixture, MoreLostSamplesThanTheToleranceRestartDetection) {
  EXPECT_EQ(stepsWithLossInSwing(0), 1);
  EXPECT_EQ(stepsWithLossInSwing(5), 1);  // round(200 × 0.025) tolerated
  EXPECT_EQ(stepsWithLossInSwing(6), 0);  // waits for a still period again
}

TEST_F(IntegratorFixture, StepsBeforeTheFirstStillReportAreIgnored) {
  test::WalkSim walk(200);
  walk.Still(1.0);
  walk.Step({0, 0.7, 0});
  walk.Still(5.5);
  walk.Step({0, 0.7, 0});
  Integrator integrator(L"", 1, PDRSettings(), 200);
  std::vector<double> ends;
  for (const Sample& s : walk.Samples()) {
    if (integrator.AddSample(s)) ends.push_back(s.timestamp);
  }
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_GT(ends[0], 8.0);
  ASSERT_NE(integrator.GetStep(), nullptr);
  EXPECT_NEAR(integrator.GetStep()->GetDisplacement().x, 0.7, 0.005);
}

// An empty gravity buffer counts as standard gravity: the vertical entries
// stay numbers and a flat stride has no height.
TEST_F(IntegratorFixture, EmptyGravityBufferCountsAsStandardGravity) {
  PDRSettings s;
  s.gravityBuffer = 0;
  test::WalkSim walk(200);
  walk.Still(6.0);
  walk.Step({90, 0.7, 0.15});
  Integrator integrator(L"", 1, s, 200);
  bool ended = false;
  for (const Sample& sample : walk.Samples()) ended = integrator.AddSample(sample) || ended;
  ASSERT_TRUE(ended);
  const Vector3 d = integrator.GetStep()->GetDisplacement();
  EXPECT_NEAR(d.x, 0.0, 0.005);
  EXPECT_NEAR(d.y, 0.7, 0.005);
  EXPECT_NEAR(d.z, 0.15, 0.005);
}

// --- compass gain --------------------------------------------------------------

struct FieldCase {
  const char* name;
  double shift;      // of the field strength after the reference window
  double noise;      // alternating deviation after it (the reference has 0.01)
  int samplesAfter;  // quiet compass samples after the reference window
  double expected;   // compass gain then
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class IntegratorCompass : public IntegratorFixture,
                          public ::testing::WithParamInterface<FieldCase> {};

TEST_P(IntegratorCompass, GainFollowsHowCleanTheFieldIs) {
  const FieldCase& c = GetParam();
  // A gain of our own, to see when the integrator leaves it alone.
  ValentiAlgorithmSettings g;
  g.compassGain = 0.002;
  engine()->updateValentiGains(g);

  Integrator integrator(L"COM7", 1, PDRSettings(), 200);
  double t = 1.0;
  int k = 0;
  // Reference window: 500 quiet readings around 0.5 with variance 1e-4.
  for (; k < 499; ++k) {
    integrator.AddSample(quiet(t += kDt, std::nullopt, 0.5 + (k % 2 ? 0.01 : -0.01)));
  }
  EXPECT_EQ(integrator.GetSizes().compass, 500u);
  EXPECT_EQ(compassGain(), 0.002);
  integrator.AddSample(quiet(t += kDt, std::nullopt, 0.51));
  EXPECT_EQ(integrator.GetSizes().compass, 25u);  // a twentieth from now on
  EXPECT_EQ(compassGain(), 0.002);

  for (int j = 0; j < c.samplesAfter; ++j) {
    integrator.AddSample(
        quiet(t += kDt, std::nullopt, 0.5 + c.shift + (j % 2 ? c.noise : -c.noise)));
  }
  EXPECT_DOUBLE_EQ(compassGain(), c.expected);

  // Moving: no compass correction.
  Sample moving = quiet(t += kDt, std::nullopt, 0.5);
  moving.SetGyroscope(0, 3000, 0);
  integrator.AddSample(moving);
  EXPECT_EQ(compassGain(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegratorCompass,
                         ::testing::Values(
                             // 25 readings replace the reference's oldest 25 that the window kept.
                             FieldCase{"Same", 0.01, 0.0, 25, 0.001},
                             FieldCase{"Shifted", 0.05, 0.0, 25, 0.0005},
                             FieldCase{"FarOff", 0.1, 0.0, 25, 0.0},
                             FieldCase{"Noisier", 0.0, 0.02, 25, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IntegratorFixture, WithoutAnEngineNoGainIsWritten) {
  enableOrientation(false);
  Integrator integrator(L"COM7", 1, PDRSettings(), 200);
  double t = 1.0;
  Sample moving = quiet(t, std::nullopt, 0.5);
  moving.SetGyroscope(0, 3000, 0);
  integrator.AddSample(moving);
  integrator.AddSample(quiet(t += 3.0));
  enableOrientation(true);
  EXPECT_EQ(accelGain(), 0.0005);
  EXPECT_EQ(compassGain(), 0.001);
}

// The engine is fed by the source's decoder on its own thread while the
// integrator steers its gains on the listener thread.
class IntegratorConcurrent : public IntegratorFixture {};

TEST_F(IntegratorConcurrent, DecoderAndSteeringShareTheEngine) {
  auto entry = engine();
  std::latch go(2);
  std::thread decoder([&] {
    go.arrive_and_wait();
    double t = 0.005;
    for (int k = 0; k < 3000; ++k) {
      Sample s = quiet(t += 0.005, std::nullopt, 0.5);
      s.SetGyroscope(k % 400 < 100 ? 300 : 0, 0, 0);
      entry->update(s);
    }
  });
  {
    Integrator integrator(L"COM7", 1, PDRSettings(), 200);
    go.arrive_and_wait();
    double t = 1.0;
    for (int k = 0; k < 3000; ++k) {
      // A gap every 500 samples; movement in every fourth second.
      t += (k % 500 == 250) ? 2.0 : kDt;
      Sample s = quiet(t, 1000.0, 0.5 + (k % 2 ? 0.01 : -0.01));
      if (k % 800 > 600) s.SetGyroscope(0, 3000, 0);
      integrator.AddSample(s);
    }
    decoder.join();
  }
  // The last gap (at 2750) is still being skipped when the integrator goes:
  // its destructor restores the gain.
  EXPECT_EQ(accelGain(), 0.0005);
}

// --- pressure and altitude -------------------------------------------------------

struct AltitudeCase {
  const char* name;
  bool zeroInitialAltitude;
  std::vector<double> pressures;  // one GetAltitude after 20 readings of each
  std::vector<double> altitudes;
};

void PrintTo(const AltitudeCase& c, std::ostream* os) { *os << c.name; }

class IntegratorAltitude : public ::testing::TestWithParam<AltitudeCase> {};

TEST_P(IntegratorAltitude, StandardAtmosphereFromTheMeanQuietPressure) {
  const AltitudeCase& c = GetParam();
  PDRSettings s;
  s.zeroInitialAltitude = c.zeroInitialAltitude;
  Integrator integrator(L"", 1, s, 200);
  EXPECT_EQ(integrator.GetAveragePressure(), 0.0);
  EXPECT_EQ(integrator.GetAltitude(), 0.0);
  double t = 1.0;
  for (size_t k = 0; k < c.pressures.size(); ++k) {
    for (int j = 0; j < 20; ++j) integrator.AddSample(quiet(t += kDt, c.pressures[k]));
    EXPECT_NEAR(integrator.GetAveragePressure(), c.pressures[k], 1e-9);
    EXPECT_NEAR(integrator.GetAltitude(), c.altitudes[k], 0.01) << c.name << " " << k;
  }
}

// Standard-atmosphere heights: 1000 hPa 110.84 m, 990 hPa 195.28 m.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegratorAltitude,
    ::testing::Values(AltitudeCase{"Absolute", false, {1013.25, 1000, 990}, {0, 110.84, 195.28}},
                      // The first non-zero altitude becomes the zero.
                      AltitudeCase{"Relative", true, {1000, 990, 1013.25}, {0, 84.44, -110.84}},
                      // Sea level computes 0, which is no reference yet.
                      AltitudeCase{
                          "RelativeFromSeaLevel", true, {1013.25, 1000, 990}, {0, 0, 84.44}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntegratorPressure, MeanOverTheLastTwentyQuietReadings) {
  Integrator integrator(L"", 1, PDRSettings(), 200);
  double t = 1.0;
  for (int j = 0; j < 20; ++j) integrator.AddSample(quiet(t += kDt, 1000.0));
  for (int j = 0; j < 5; ++j) integrator.AddSample(quiet(t += kDt, 1004.0));
  EXPECT_NEAR(integrator.GetAveragePressure(), 1001.0, 1e-9);
  // Readings taken while moving are not used.
  Sample moving = quiet(t += kDt, 900.0);
  moving.SetGyroscope(0, 3000, 0);
  integrator.AddSample(moving);
  integrator.AddSample(moving);
  EXPECT_NEAR(integrator.GetAveragePressure(), 1001.0, 1e-9);
}

}  // namespace integrator_test
}  // namespace velmora::pdr
