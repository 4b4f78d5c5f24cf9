// Step detection sequences and the integration of one step.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "calc/pdr/Step.h"
#include "calc/pdr/StepDetector.h"
#include "support/LogCapture.h"

namespace velmora::pdr {
namespace step_detector_test {

// A sample whose motion magnitude is `m` (all of it on the accelerometer's z).
Sample withMagnitude(double t, double m) {
  Sample s;
  s.SetTimestamp(t, true);
  s.SetAccelerometer(0, 0, m);
  s.SetGyroscope(0, 0, 0);
  return s;
}

// Settings whose magnitude buffer holds one value at `rate`, so the mean is
// the sample's own magnitude and the sequences below read as the mean.
PDRSettings unbuffered(uint32_t rate) {
  PDRSettings s;
  s.magnitudeBuffer = 1.0 / rate;
  return s;
}

constexpr double kQuiet = 9.8;   // below threshLow 70
constexpr double kRising = 100;  // between the thresholds
constexpr double kSwing = 200;   // above threshHigh 150

TEST(StepDetector, QuietInputReportsStillEveryTimeStill) {
  // Steps of 0.25 s are exact in binary, so "t > t0 + timeStill" is exact.
  StepDetector d(unbuffered(4), 4);
  std::vector<std::pair<double, double>> stills;  // (time, GetStart)
  for (double t = 1.0; t <= 12.0; t += 0.25) {
    const int r = d.Update(withMagnitude(t, kQuiet));
    ASSERT_NE(r, StepDetector::kStepEnded) << t;
    if (r == StepDetector::kStill) stills.emplace_back(t, d.GetStart());
    EXPECT_TRUE(d.IsQuiet());
  }
  // Quiet from 1.0: first report after 6.0; the next quiet period starts with
  // the sample after the report (6.5) and is reported after 11.5.
  const std::vector<std::pair<double, double>> expected{{6.25, 1.0}, {11.75, 6.5}};
  EXPECT_EQ(stills, expected);
}

struct StepSequence {
  const char* name;
  // From each time on, the magnitude (mean) takes the value, until the next.
  std::vector<std::pair<double, double>> segments;
  bool resetFirst;  // a detector that saw a half step, then Reset
  double endsAt;    // the sample that returns 0
  double start;     // GetStart then
};

void PrintTo(const StepSequence& c, std::ostream* os) { *os << c.name; }

class StepDetectorSequence : public ::testing::TestWithParam<StepSequence> {};

TEST_P(StepDetectorSequence, StepEndsAfterStanceAndStartsTimeLeadBeforeTheRise) {
  const StepSequence& c = GetParam();
  PDRSettings settings = unbuffered(8);
  settings.timeStance = 0.5;
  StepDetector d(settings, 8);
  if (c.resetFirst) {
    d.Update(withMagnitude(0.25, kRising));
    d.Update(withMagnitude(0.375, kSwing));  // in a step now
    EXPECT_FALSE(d.IsQuiet());
    d.Reset();
    EXPECT_TRUE(d.IsQuiet());
  }
  size_t segment = 0;
  bool ended = false;
  for (double t = 1.0; t <= 5.0 && !ended; t += 0.125) {  // 1/8 s, exact
    while (segment + 1 < c.segments.size() && t >= c.segments[segment + 1].first) ++segment;
    const int r = d.Update(withMagnitude(t, c.segments[segment].second));
    if (t < c.endsAt) {
      ASSERT_EQ(r, StepDetector::kNothing) << c.name << " at " << t;
    } else {
      ASSERT_EQ(r, StepDetector::kStepEnded) << c.name << " at " << t;
      EXPECT_EQ(d.GetStart(), c.start) << c.name;
      // The rise that started the step is forgotten only by a quiet sample
      // outside a step.
      EXPECT_FALSE(d.IsQuiet());
      EXPECT_EQ(d.Update(withMagnitude(t + 0.125, kQuiet)), StepDetector::kNothing);
      EXPECT_TRUE(d.IsQuiet());
      ended = true;
    }
  }
  EXPECT_TRUE(ended) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StepDetectorSequence,
    ::testing::Values(
        // Quiet from 1.0, rising from 2.0, swinging from 2.5, quiet from 3.0:
        // stance 0.5 s, so the first sample after 3.5 ends the step, which
        // started timeLead (0.2 s) before the rise.
        StepSequence{"fresh",
                     {{1.0, kQuiet}, {2.0, kRising}, {2.5, kSwing}, {3.0, kQuiet}},
                     false,
                     3.625,
                     1.8},
        StepSequence{"reset",
                     {{1.0, kQuiet}, {2.0, kRising}, {2.5, kSwing}, {3.0, kQuiet}},
                     true,
                     3.625,
                     1.8},
        // Straight from quiet to swinging: the rise and the swing coincide.
        StepSequence{"no rise", {{1.0, kQuiet}, {2.5, kSwing}, {3.0, kQuiet}}, false, 3.625, 2.3},
        // The mean rises again during the stance: the stance still counts
        // from its first quiet sample.
        StepSequence{"stance interrupted",
                     {{1.0, kQuiet},
                      {2.0, kRising},
                      {2.5, kSwing},
                      {3.0, kQuiet},
                      {3.25, kRising},
                      {3.375, kQuiet}},
                     false,
                     3.625,
                     1.8},
        // A longer swing ends later.
        StepSequence{"long swing",
                     {{1.0, kQuiet}, {2.0, kRising}, {2.25, kSwing}, {4.0, kQuiet}},
                     false,
                     4.625,
                     1.8}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) {
        if (ch == ' ') ch = '_';
      }
      return n;
    });

TEST(StepDetector, EmptyMagnitudeBufferNeverStartsAStepAndReportsStillAfterTimeStill) {
  PDRSettings settings;
  settings.magnitudeBuffer = 0.002;  // 200 × 0.002 = 0.4 rounds to 0
  StepDetector d(settings, 200);
  EXPECT_EQ(d.GetMagnitudeCapacity(), 0u);
  for (double t = 0.5; t < 7.0; t += 0.25) {
    const int r = d.Update(withMagnitude(t, 1000));
    EXPECT_EQ(r, t > 5.0 ? StepDetector::kStill : StepDetector::kNothing) << t;
    EXPECT_TRUE(d.IsQuiet());
  }
}

TEST(StepDetector, MeanRunsOverTwentySamplesAtTwoHundredHertz) {
  StepDetector d(PDRSettings(), 200);
  EXPECT_EQ(d.GetMagnitudeCapacity(), 20u);
  double t = 1.0;
  for (int k = 0; k < 40; ++k) d.Update(withMagnitude(t += 0.005, kQuiet));
  // One strong sample among nineteen quiet ones: mean (19 × 9.8 + 1000) / 20
  // = 59.3 stays below threshLow; the second lifts it to 108.8.
  d.Update(withMagnitude(t += 0.005, 1000));
  EXPECT_TRUE(d.IsQuiet());
  d.Update(withMagnitude(t += 0.005, 1000));
  EXPECT_FALSE(d.IsQuiet());
}

// --- Step -------------------------------------------------------------------

Vector3 v(double x, double y, double z) { return {x, y, z}; }

void expectNear(const Vector3& actual, const Vector3& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-12) << what;
}

struct StepCase {
  const char* name;
  std::vector<double> times;
  std::vector<Vector3> accel;
  double start;
  Vector3 displacement;
  Vector3 error;
  double duration;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepIntegration : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepIntegration, DisplacementErrorAndDuration) {
  const StepCase& c = GetParam();
  const Step s(c.times, c.accel, c.start);
  expectNear(s.GetDisplacement(), c.displacement, "displacement");
  expectNear(s.GetError(), c.error, "error");
  EXPECT_NEAR(s.GetDuration(), c.duration, 1e-12);
}

// Hand-worked cases (1 s steps). Velocities by the trapezoid rule, then the
// correction E (starting at the start velocity, growing by v_last / n) is
// taken off each velocity from the start on.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepIntegration,
    ::testing::Values(
        // One sample: nothing moves.
        StepCase{"single", {3.0}, {v(5, 5, 5)}, 0.0, v(0, 0, 0), v(0, 0, 0), 0.0},
        // Speeds up and slows down to rest: V = 0, .5, 1, .5, 0; no correction.
        StepCase{"rest to rest",
                 {0, 1, 2, 3, 4},
                 {v(0, 0, 0), v(1, -2, 0), v(0, 0, 0), v(-1, 2, 0), v(0, 0, 0)},
                 0.0,
                 v(2, -4, 0),
                 v(0, 0, 0),
                 4.0},
        // Constant push: V = 0, 1, 2 corrected to 0, 1/3, 2/3 (the last is
        // v/n, not 0); E ends at v(i) + v = 2.
        StepCase{"drift",
                 {0, 1, 2},
                 {v(1, 0, -3), v(1, 0, -3), v(1, 0, -3)},
                 0.0,
                 v(2.0 / 3, 0, -2),
                 v(2, 0, -6),
                 2.0},
        // Start at the third sample: the trapezoid ending there is included
        // (V2 = 3); V3, V4 = 4, 5 become -2/3, -4/3; E = 3 + 5 = 8.
        StepCase{"start inside",
                 {0, 1, 2, 3, 4},
                 {v(5, 0, 0), v(5, 0, 0), v(1, 0, 0), v(1, 0, 0), v(1, 0, 0)},
                 2.0,
                 v(-4.0 / 3, 0, 0),
                 v(8, 0, 0),
                 2.0},
        // A start within 1e-6 s after a sample still starts at that sample.
        StepCase{"start tolerance",
                 {0, 1, 2, 3, 4},
                 {v(5, 0, 0), v(5, 0, 0), v(1, 0, 0), v(1, 0, 0), v(1, 0, 0)},
                 2.0000005,
                 v(-4.0 / 3, 0, 0),
                 v(8, 0, 0),
                 2.0},
        // Just beyond it: the start is the next sample (V3 = 1, V4 = 2;
        // n = 2: V3 -> 1 - 1 = 0, V4 -> 2 - 2 = 0; E = 1 + 2 = 3; no area).
        StepCase{"start beyond tolerance",
                 {0, 1, 2, 3, 4},
                 {v(5, 0, 0), v(5, 0, 0), v(1, 0, 0), v(1, 0, 0), v(1, 0, 0)},
                 2.000002,
                 v(0, 0, 0),
                 v(3, 0, 0),
                 1.0},
        // A start after every time uses the last sample: no duration, no
        // displacement, error twice the last trapezoid's velocity (2 × 1.5).
        StepCase{"start after every time",
                 {0, 1, 2},
                 {v(0, 0, 0), v(1, 1, 1), v(2, 2, 2)},
                 10.0,
                 v(0, 0, 0),
                 v(3, 3, 3),
                 0.0}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n) {
        if (ch == ' ') ch = '_';
      }
      return n;
    });

TEST(StepIntegration, LogsOfDifferentLengthsAreLoggedAndRefused) {
  test::LogCapture log(-1);
  try {
    Step s({0, 1, 2, 3, 4}, std::vector<Vector3>(4), 1.5);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "parameter size mismatch");
  }
  EXPECT_TRUE(
      log.Contains("invalid parameters: timeLog.size()==5, iAccelLog.size()==4, start==1.5"))
      << (log.Messages().empty() ? "" : log.Messages()[0]);
}

TEST(StepIntegration, EmptyLogsMoveNothing) {
  const Step s({}, {}, 0.0);
  expectNear(s.GetDisplacement(), v(0, 0, 0), "displacement");
  EXPECT_EQ(s.GetDuration(), 0.0);
}

}  // namespace step_detector_test
}  // namespace velmora::pdr
