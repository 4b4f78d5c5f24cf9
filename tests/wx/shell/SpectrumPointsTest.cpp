#include "wx/shell/SpectrumPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velmora::spectrum_points_test {

// A spectrum of M complex values whose value k is (re(k), 0).
std::vector<double> Spectrum(size_t m, const std::function<double(size_t)>& re) {
  std::vector<double> values(2 * m, 0.0);
  for (size_t k = 0; k < m; ++k) values[2 * k] = re(k);
  return values;
}

TEST(SpectrumPoints, HalfTheValuesBecomeAmplitudesOverFrequency) {
  SpectrumCurve curve;
  // M = 8: P = 5 points, amplitude scale 2/4, frequency k × 16 / 8.
  curve.Add(Spectrum(8, [](size_t k) { return k % 2 ? -double(k) : double(k); }), 16, {});
  EXPECT_EQ(curve.Frequencies(), (std::vector<double>{0, 2, 4, 6, 8}));
  EXPECT_EQ(curve.Amplitudes(), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
  EXPECT_EQ(curve.Count(), 1u);
}

TEST(SpectrumPoints, AveragingIsARunningMeanThenWeighsOneInN) {
  struct Case {
    int32_t averaging;
    std::vector<double> means;  // of point 1 after each spectrum
  };
  // Point 1 of spectrum i has amplitude 4 (i + 1): 4, 8, 12, 16, 20.
  const Case cases[] = {
      {4, {4, 6, 8, 10, 10 + (20 - 10) / 4.0}},
      {1, {4, 8, 12, 16, 20}},
      // The average divides by it: below 1 it counts as 1.
      {0, {4, 8, 12, 16, 20}},
      {-3, {4, 8, 12, 16, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.averaging);
    SpectrumCurve curve;
    for (size_t i = 0; i < c.means.size(); ++i) {
      // M = 4: P = 3, scale 1.
      curve.Add(Spectrum(4, [&](size_t k) { return k == 1 ? 4.0 * (i + 1) : 0.0; }), 4,
                {false, false, c.averaging});
      ASSERT_EQ(curve.Amplitudes().size(), 3u);
      EXPECT_DOUBLE_EQ(curve.Amplitudes()[1], c.means[i]) << "spectrum " << i;
    }
  }
  // Another transform size starts over.
  SpectrumCurve curve;
  curve.Add(Spectrum(4, [](size_t) { return 4.0; }), 4, {false, false, 4});
  curve.Add(Spectrum(8, [](size_t) { return 8.0; }), 4, {false, false, 4});
  EXPECT_EQ(curve.Count(), 1u);
  EXPECT_DOUBLE_EQ(curve.Amplitudes()[1], 4.0);  // 8 × 2/4
}

TEST(SpectrumPoints, DecibelsSkipSilentPointsWhichKeepTheirAverage) {
  SpectrumCurve curve;
  const SpectrumOptions decibel{false, true, 2};
  curve.Add(Spectrum(4, [](size_t k) { return k == 2 ? 0.0 : 10.0; }), 8, decibel);
  EXPECT_EQ(curve.Frequencies(), (std::vector<double>{0, 2, 0}));  // point 2 skipped
  EXPECT_DOUBLE_EQ(curve.Amplitudes()[1], 20.0);
  EXPECT_DOUBLE_EQ(curve.Amplitudes()[2], 0.0);
  curve.Add(Spectrum(4, [](size_t k) { return k == 1 ? 0.0 : 100.0; }), 8, decibel);
  EXPECT_DOUBLE_EQ(curve.Amplitudes()[1], 20.0);  // skipped: unchanged
  EXPECT_DOUBLE_EQ(curve.Amplitudes()[2], 20.0);  // (0 + 40) / 2
  EXPECT_DOUBLE_EQ(curve.Frequencies()[1], 0.0);
}

TEST(SpectrumPoints, LogarithmicFrequencyMovesPointsBelowOneHertzOntoZero) {
  // M = 8 at 4 Hz: points at 0, 0.5, 1, 1.5, 2 Hz; the first one's place is
  // −10 log10(5 × 4 / 16) < 0, its next point is below 1 Hz too: skipped.
  SpectrumCurve curve;
  curve.Add(Spectrum(8, [](size_t k) { return 4.0 * k; }), 4, {true, false, 1});
  const auto& x = curve.Frequencies();
  const auto& a = curve.Amplitudes();
  ASSERT_EQ(x.size(), 5u);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(a[0], 0.0);
  // 0.5 Hz lies at −3.01, 1 Hz at 0: moved onto 0 it takes 1 Hz's amplitude.
  EXPECT_EQ(x[1], 0.0);
  EXPECT_DOUBLE_EQ(a[1], 4.0);
  EXPECT_DOUBLE_EQ(x[2], 0.0);
  EXPECT_DOUBLE_EQ(a[2], 4.0);
  EXPECT_DOUBLE_EQ(x[3], 10 * std::log10(1.5));
  EXPECT_DOUBLE_EQ(x[4], 10 * std::log10(2.0));
  EXPECT_DOUBLE_EQ(a[3], 6.0);
  EXPECT_DOUBLE_EQ(a[4], 8.0);
}

TEST(SpectrumPoints, AShortSpectrumsLastPointBelowOneHertzIsSkipped) {
  // M = 2 at 1 Hz: P = 2, point 1 at 0.5 Hz would interpolate toward point
  // 2, which the spectrum does not hold.
  SpectrumCurve curve;
  curve.Add({3.0, 0.0, 5.0, 0.0}, 1, {true, false, 1});
  ASSERT_EQ(curve.Frequencies().size(), 2u);
  EXPECT_EQ(curve.Frequencies()[1], 0.0);
  EXPECT_EQ(curve.Amplitudes()[1], 0.0);
  // The first point lies at −10 log10(2 × 1 / 4) > 0 and stays.
  EXPECT_DOUBLE_EQ(curve.Frequencies()[0], -10 * std::log10(0.5));
  EXPECT_DOUBLE_EQ(curve.Amplitudes()[0], 6.0);
}

TEST(SpectrumPoints, TablesForgetByNodeAndByPlot) {
  SpectrumTables tables;
  tables.SetSamplingFrequency(5, 0, 100);
  tables.SetSamplingFrequency(5, 3, 200);
  tables.SetSamplingFrequency(6, 3, 50);
  tables.Curve(5, 3).Add(Spectrum(4, [](size_t) { return 1.0; }), 4, {});
  EXPECT_TRUE(tables.HasNode(5));
  EXPECT_EQ(tables.SamplingFrequency(5, 3), 200.0);
  tables.ForgetPlot(3);
  EXPECT_FALSE(tables.SamplingFrequency(5, 3));
  EXPECT_FALSE(tables.SamplingFrequency(6, 3));
  EXPECT_EQ(tables.Curve(5, 3).Count(), 0u);
  EXPECT_EQ(tables.SamplingFrequency(5, 0), 100.0);
  // A node's rates go in every plot; its curves stay.
  tables.SetSamplingFrequency(5, 3, 200);
  tables.Curve(5, 3).Add(Spectrum(4, [](size_t) { return 1.0; }), 4, {});
  tables.SetSamplingFrequency(7, 3, 50);
  EXPECT_EQ(tables.ForgetSamplingFrequencies(5), 2u);
  EXPECT_FALSE(tables.SamplingFrequency(5, 0));
  EXPECT_FALSE(tables.SamplingFrequency(5, 3));
  EXPECT_EQ(tables.ForgetSamplingFrequencies(7), 1u);
  EXPECT_EQ(tables.Curve(5, 3).Count(), 1u);
  EXPECT_EQ(tables.ForgetSamplingFrequencies(5), 0u);
  tables.ForgetNode(5);
  EXPECT_FALSE(tables.HasNode(5));
  tables.SetSamplingFrequency(6, 1, 50);
  tables.ForgetSamplingFrequency(6, 1);
  EXPECT_FALSE(tables.HasNode(6));
  tables.SetSamplingFrequency(6, 1, 50);
  tables.Clear();
  EXPECT_FALSE(tables.HasNode(6));
}

}  // namespace velmora::spectrum_points_test
