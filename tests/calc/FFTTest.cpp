#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "calc/FFT.h"
#include "calc/FFTSettings.h"
#include "calc/FFTWindow.h"

namespace velmora {
namespace {

constexpr double kPi = 3.141592653589793;

std::vector<double> Transformed(uint32_t exponent, std::vector<double> data) {
  RegisterFFTTransforms();
  auto fft = TheFFTFactory().CreateObject(exponent);
  fft->Transform(data.data());
  return data;
}

std::vector<std::complex<double>> NaiveDft(const std::vector<double>& interleaved) {
  const std::size_t n = interleaved.size() / 2;
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double angle = -2.0 * kPi * static_cast<double>((j * k) % n) / static_cast<double>(n);
      sum += std::complex<double>(interleaved[2 * j], interleaved[2 * j + 1]) *
             std::complex<double>(std::cos(angle), std::sin(angle));
    }
    out[k] = sum;
  }
  return out;
}

class FFTSizes : public ::testing::TestWithParam<uint32_t> {
 protected:
  std::size_t N() const { return std::size_t{1} << GetParam(); }
};

TEST_P(FFTSizes, ImpulseGivesFlatSpectrum) {
  std::vector<double> x(2 * N(), 0.0);
  x[0] = 1.0;
  const auto X = Transformed(GetParam(), x);
  for (std::size_t k = 0; k < N(); ++k) {
    ASSERT_NEAR(X[2 * k], 1.0, 1e-12) << "k=" << k;
    ASSERT_NEAR(X[2 * k + 1], 0.0, 1e-12) << "k=" << k;
  }
}

TEST_P(FFTSizes, ConstantGoesToBinZero) {
  const double c = 0.75;
  std::vector<double> x(2 * N(), 0.0);
  for (std::size_t n = 0; n < N(); ++n) x[2 * n] = c;
  const auto X = Transformed(GetParam(), x);
  EXPECT_NEAR(X[0], c * static_cast<double>(N()), 1e-9);
  EXPECT_NEAR(X[1], 0.0, 1e-9);
  for (std::size_t k = 1; k < N(); ++k) {
    ASSERT_NEAR(X[2 * k], 0.0, 1e-8) << "k=" << k;
    ASSERT_NEAR(X[2 * k + 1], 0.0, 1e-8) << "k=" << k;
  }
}

TEST_P(FFTSizes, CosineSplitsIntoBinsFourAndMinusFour) {
  std::vector<double> x(2 * N(), 0.0);
  for (std::size_t n = 0; n < N(); ++n)
    x[2 * n] = std::cos(2.0 * kPi * 4.0 * static_cast<double>(n) / static_cast<double>(N()));
  const auto X = Transformed(GetParam(), x);
  const double half = static_cast<double>(N()) / 2.0;
  // The recurrence loses a little accuracy at the largest sizes.
  const double tol = 1e-12 * static_cast<double>(N());
  for (std::size_t k = 0; k < N(); ++k) {
    const double expected = (k == 4 || k == N() - 4) ? half : 0.0;
    ASSERT_NEAR(X[2 * k], expected, tol) << "k=" << k;
    ASSERT_NEAR(X[2 * k + 1], 0.0, tol) << "k=" << k;
  }
}

INSTANTIATE_TEST_SUITE_P(AllSizes, FFTSizes, ::testing::Range(6u, 18u));

TEST(FFTTransform, MatchesNaiveDftOnRandomInput) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (uint32_t exponent : {6u, 10u}) {
    const std::size_t n = std::size_t{1} << exponent;
    std::vector<double> x(2 * n);
    for (double& v : x) v = dist(rng);
    const auto expected = NaiveDft(x);
    const auto X = Transformed(exponent, x);
    for (std::size_t k = 0; k < n; ++k) {
      ASSERT_NEAR(X[2 * k], expected[k].real(), 1e-9) << "n=" << n << " k=" << k;
      ASSERT_NEAR(X[2 * k + 1], expected[k].imag(), 1e-9) << "n=" << n << " k=" << k;
    }
  }
}

TEST(FFTFactory, UnknownExponentThrowsUnknownType) {
  FFTFactory empty;
  for (uint32_t exponent : {0u, 6u, 12u}) {
    try {
      empty.CreateObject(exponent);
      ADD_FAILURE() << "no exception for exponent " << exponent;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Unknown Type");
    }
  }
  SetFFTSettings(FFTSettings{12, 500, FFTWindowNone, true});
  EXPECT_THROW(TheFFTFactory().CreateObject(5), FFTUnknownType);
  EXPECT_THROW(TheFFTFactory().CreateObject(18), FFTUnknownType);
  EXPECT_NE(TheFFTFactory().CreateObject(6), nullptr);
  EXPECT_NE(TheFFTFactory().CreateObject(17), nullptr);
}

TEST(FFTFactory, RegisterKeepsTheFirstCreator) {
  FFTFactory f;
  EXPECT_TRUE(f.Register(7, &GFFT<7>::Create));
  EXPECT_FALSE(f.Register(7, &GFFT<8>::Create));
  // The kept creator makes a 128-point transform: an impulse at value 127
  // must not touch anything past element 255.
  std::vector<double> x(2 * 256, 0.0);
  x[2 * 127] = 1.0;
  x[2 * 200] = 42.0;  // outside a 128-point transform
  f.CreateObject(7)->Transform(x.data());
  EXPECT_EQ(x[2 * 200], 42.0);
}

TEST(FFTSettingsTest, ExponentIsClampedOthersStoredUnchanged) {
  struct Row {
    uint32_t given;
    uint32_t stored;
  };
  for (const Row& row : {Row{3, 6}, Row{20, 17}, Row{0, 6}, Row{6, 6}, Row{12, 12}, Row{17, 17}}) {
    SetFFTSettings(FFTSettings{row.given, 250, FFTWindowHann, true});
    const FFTSettings s = GetFFTSettings();
    EXPECT_EQ(s.sizeExponent, row.stored) << "given " << row.given;
    EXPECT_EQ(s.interval, 250u);
    EXPECT_EQ(s.window, FFTWindowHann);
    EXPECT_TRUE(s.removeMean);
  }
  SetFFTSettings(FFTSettings{12, 0, static_cast<FFTWindowFunction>(7), false});
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  EXPECT_EQ(GetFFTSettingsLocked().window, static_cast<FFTWindowFunction>(7));
  EXPECT_FALSE(GetFFTSettingsLocked().removeMean);
}

TEST(FFTSettingsTest, TransformsAreRegisteredOnceAscending) {
  SetFFTSettings(FFTSettings{12, 500, FFTWindowNone, true});
  SetFFTSettings(FFTSettings{10, 500, FFTWindowNone, true});
  EXPECT_FALSE(RegisterFFTTransforms());
  const std::vector<uint32_t> expected{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  EXPECT_EQ(TheFFTFactory().RegisteredExponents(), expected);
}

TEST(FFTWindowTest, EndpointAndCentreValues) {
  struct Row {
    FFTWindowFunction window;
    std::size_t n;
    double expected;
  };
  const Row rows[] = {
      {FFTWindowTriangular, 0, 1.0 / 64}, {FFTWindowTriangular, 63, 1.0 / 64},
      {FFTWindowTriangular, 31, 1.0 - 0.5 / 32}, {FFTWindowTriangular, 32, 1.0 - 0.5 / 32},
      {FFTWindowHamming, 0, 0.08}, {FFTWindowHamming, 63, 0.08},
      {FFTWindowHann, 0, 0.0}, {FFTWindowHann, 63, 0.0},
      {FFTWindowBlackman, 0, 0.006879}, {FFTWindowBlackman, 63, 0.006879},
      {FFTWindowNone, 0, 1.0}, {FFTWindowNone, 40, 1.0},
      {static_cast<FFTWindowFunction>(7), 0, 1.0}, {static_cast<FFTWindowFunction>(7), 31, 1.0},
  };
  for (const Row& row : rows)
    EXPECT_NEAR(FFTWindowValue(row.window, row.n, 64), row.expected, 1e-12)
        << "window " << row.window << " n=" << row.n;
}

TEST(FFTWindowTest, SymmetricAndPeakNearCentre) {
  for (FFTWindowFunction w : {FFTWindowTriangular, FFTWindowHamming, FFTWindowHann, FFTWindowBlackman}) {
    const auto c = FFTWindowCoefficients(w, 128);
    ASSERT_EQ(c.size(), 128u);
    for (std::size_t n = 0; n < 64; ++n) EXPECT_NEAR(c[n], c[127 - n], 1e-12) << "window " << w;
    EXPECT_GT(c[63], 0.99) << "window " << w;
  }
}

}  // namespace
}  // namespace velmora
