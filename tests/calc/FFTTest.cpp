/*
 * Checks the forward FFT on interleaved real and imaginary doubles, then its factory, settings and
 * window functions. Signals go in as vectors of twice the point count and come back transformed in
 * a copy, either through the shared factory (2^6 to 2^17 points) or straight from the transform
 * templates (2^1 to 2^17). The spectra are held against closed forms, a direct DFT and a plain
 * radix-2 routine written here. The transforms are unscaled: a constant c over N points puts c * N
 * into bin 0. Some tests replace the process-wide FFT settings and do not restore them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <latch>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "calc/FFT.h"
#include "calc/FFTSettings.h"
#include "calc/FFTWindow.h"

namespace velmora {
namespace fft_test {

constexpr double kPi = 3.141592653589793;

// Takes the data by value, so the caller's signal survives the in-place transform. The vector must
// hold 2 * 2^exponent doubles, and the exponent must be one the shared factory knows, otherwise
// CreateObject throws.
std::vector<double> Transformed(uint32_t exponent, std::vector<double> data) {
  auto fft = TheFFTFactory().CreateObject(exponent);
  fft->Transform(data.data());
  return data;
}

// Sums the DFT definition directly, n terms for each of n bins and with no scaling, so it shares
// neither bit reversal nor twiddle recurrence with the code it checks.
std::vector<std::complex<double>> NaiveDft(const std::vector<double>& interleaved) {
  const std::size_t n = interleaved.size() / 2;
  std::vector<std::complex<double>> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (std::size_t j = 0; j < n; ++j) {
      // The root repeats every n steps, so reducing j * k first keeps the angle within one turn
      // and the cosine accurate: for n = 1024 and j = k = 1023 the product 1046529 reduces to 1.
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

// Only the term of point 0 is nonzero and its root is 1 in every bin, so each bin must be 1 + 0i.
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
  // Bin 0 adds up all the points, 48 for N = 64, while in the other bins the roots of unity
  // cancel.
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
  // A real cosine is half the sum of two opposite complex tones, so each gets N / 2: for N = 64,
  // bins 4 and 60 hold 32. The sine parts cancel, which leaves every imaginary part at zero.
  const double half = static_cast<double>(N()) / 2.0;
  // The recurrence loses a little accuracy at the largest sizes.
  const double tol = 1e-12 * static_cast<double>(N());
  for (std::size_t k = 0; k < N(); ++k) {
    const double expected = (k == 4 || k == N() - 4) ? half : 0.0;
    ASSERT_NEAR(X[2 * k], expected, tol) << "k=" << k;
    ASSERT_NEAR(X[2 * k + 1], 0.0, tol) << "k=" << k;
  }
}

// Range leaves out its end, so the exponents run from 6 to 17, the ones the factory registers.
INSTANTIATE_TEST_SUITE_P(AllSizes, FFTSizes, ::testing::Range(6u, 18u));

TEST(FFTTransform, MatchesNaiveDftOnRandomInput) {
  // The fixed seed repeats the same signals on every run. The direct sum costs n * n terms, about
  // a million at n = 1024.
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

// Every transform from 2^1 to 2^17, the sizes the factory does not register
// included.
std::unique_ptr<AbstractFFT<double>> MakeTransform(uint32_t exponent) {
  using Creator = AbstractFFT<double>* (*)();
  // The index is the exponent itself. Slot 0 is null and the table ends at 17, so callers must
  // stay within 1 to 17; nothing here checks it.
  static constexpr Creator creators[] = {
      nullptr,           &GFFT<1>::Create,  &GFFT<2>::Create,  &GFFT<3>::Create,  &GFFT<4>::Create,
      &GFFT<5>::Create,  &GFFT<6>::Create,  &GFFT<7>::Create,  &GFFT<8>::Create,  &GFFT<9>::Create,
      &GFFT<10>::Create, &GFFT<11>::Create, &GFFT<12>::Create, &GFFT<13>::Create, &GFFT<14>::Create,
      &GFFT<15>::Create, &GFFT<16>::Create, &GFFT<17>::Create};
  return std::unique_ptr<AbstractFFT<double>>(creators[exponent]());
}

// The temporary transform lives until the end of the full expression, so it outlasts the call that
// uses it.
std::vector<double> TransformedAt(uint32_t exponent, std::vector<double> data) {
  MakeTransform(exponent)->Transform(data.data());
  return data;
}

// Gives n complex points, hence 2 * n doubles. The same seed and size give the same signal again,
// which the concurrency test relies on when it rebuilds its inputs.
std::vector<double> RandomSignal(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> x(2 * n);
  for (double& v : x) v = dist(rng);
  return x;
}

// The largest difference between two spectra relative to the largest
// magnitude of the second.
double RelativeDifference(const std::vector<double>& a, const std::vector<double>& b) {
  // Real and imaginary parts are compared as separate doubles. The second spectrum is the
  // reference: it must be at least as long as the first and not all zero, since its largest entry
  // is the divisor.
  double diff = 0;
  double scale = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff = std::max(diff, std::fabs(a[i] - b[i]));
    scale = std::max(scale, std::fabs(b[i]));
  }
  return diff / scale;
}

// The radix-2 recursion stage by stage in plain scalar code, the twiddles
// advanced by their trigonometric recurrence: the yardstick the transforms
// must agree with to rounding.
std::vector<double> PlainRadix2(std::vector<double> x) {
  // The point count must be a power of two, because the loop below finds its exponent and the
  // reversal permutes exactly that many index bits.
  const std::size_t n = x.size() / 2;
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < n) ++bits;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t r = 0;
    // Mirrors the index bits: with n = 8, i = 3 (011) gives r = 6 (110).
    for (std::size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    // Each pair is swapped only from its smaller index; swapping again at the larger one would
    // undo it. Indices that mirror onto themselves stay put.
    if (i < r) {
      std::swap(x[2 * i], x[2 * r]);
      std::swap(x[2 * i + 1], x[2 * r + 1]);
    }
  }
  // Each pass joins neighbouring transforms of m / 2 points into transforms of m points, until one
  // of n points is left.
  for (std::size_t m = 2; m <= n; m *= 2) {
    // The step is e^(-2 pi i / m) - 1, and -2 sin^2(pi / m) is its real part without the
    // cancellation of cos - 1. For m = 4 it is -1 - i, which takes the twiddle from 1 to -i.
    const double s = std::sin(kPi / static_cast<double>(m));
    const double wpr = -2 * s * s;
    const double wpi = -std::sin(2 * kPi / static_cast<double>(m));
    for (std::size_t block = 0; block < n; block += m) {
      // The twiddle restarts at 1 in each block, so rounding errors of the recurrence do not carry
      // over from one block to the next.
      double wr = 1;
      double wi = 0;
      for (std::size_t k = block; k < block + m / 2; ++k) {
        const std::size_t h = k + m / 2;
        const double tr = wr * x[2 * h] - wi * x[2 * h + 1];
        const double ti = wr * x[2 * h + 1] + wi * x[2 * h];
        // The upper half is written first because it needs the lower value before the sum
        // overwrites it.
        x[2 * h] = x[2 * k] - tr;
        x[2 * h + 1] = x[2 * k + 1] - ti;
        x[2 * k] += tr;
        x[2 * k + 1] += ti;
        // The imaginary update needs the real part from before this step.
        const double old = wr;
        wr += wr * wpr - wi * wpi;
        wi += wi * wpr + old * wpi;
      }
    }
  }
  return x;
}

// e^(-2 pi i m / n), with m reduced modulo n first so that large products
// keep their accuracy.
std::complex<double> UnitRoot(std::size_t m, std::size_t n) {
  const double angle = -2.0 * kPi * static_cast<double>(m % n) / static_cast<double>(n);
  return {std::cos(angle), std::sin(angle)};
}

// The parameter is the exponent, from 1 to 17. These tests bypass the factory, so N can be as
// small as 2 and positions derived from it must hold there too.
class FFTEverySize : public ::testing::TestWithParam<uint32_t> {
protected:
  std::size_t N() const { return std::size_t{1} << GetParam(); }
};

TEST_P(FFTEverySize, ImpulseAnywhereGivesItsPhaseRamp) {
  // An impulse at n0 transforms to e^(-2 pi i k n0 / N): a wrong bit
  // reversal or a wrong twiddle shows in some bin.
  for (std::size_t n0 : {N() / 3, N() - 1}) {
    // For N = 8 the impulse sits at 2 and then 7; for N = 2 at 0 and then 1.
    std::vector<double> x(2 * N(), 0.0);
    x[2 * n0] = 1.0;
    const auto X = TransformedAt(GetParam(), x);
    for (std::size_t k = 0; k < N(); ++k) {
      const std::complex<double> expected = UnitRoot(k * n0, N());
      ASSERT_NEAR(X[2 * k], expected.real(), 1e-12) << "n0=" << n0 << " k=" << k;
      ASSERT_NEAR(X[2 * k + 1], expected.imag(), 1e-12) << "n0=" << n0 << " k=" << k;
    }
  }
}

TEST_P(FFTEverySize, ComplexToneFallsIntoItsBinAlone) {
  for (std::size_t f : {std::size_t{1}, N() / 2 + 1}) {
    // Needed for N = 2 only, where N / 2 + 1 is 2 and wraps to bin 0; the tone is then a constant.
    f %= N();
    std::vector<double> x(2 * N());
    for (std::size_t n = 0; n < N(); ++n) {
      // The conjugate turns the forward root into a tone of positive frequency. In bin f it
      // cancels the transform's own root, so N ones add up there.
      const std::complex<double> v = std::conj(UnitRoot(f * n, N()));  // e^(+2 pi i f n / N)
      x[2 * n] = v.real();
      x[2 * n + 1] = v.imag();
    }
    const auto X = TransformedAt(GetParam(), x);
    const double tol = 1e-12 * static_cast<double>(N());
    for (std::size_t k = 0; k < N(); ++k) {
      ASSERT_NEAR(X[2 * k], k == f ? static_cast<double>(N()) : 0.0, tol)
          << "f=" << f << " k=" << k;
      ASSERT_NEAR(X[2 * k + 1], 0.0, tol) << "f=" << f << " k=" << k;
    }
  }
}

TEST_P(FFTEverySize, ParsevalEnergyIsKept) {
  const auto x = RandomSignal(N(), 100 + GetParam());
  const auto X = TransformedAt(GetParam(), x);
  double time = 0;
  double frequency = 0;
  for (double v : x) time += v * v;
  for (double v : X) frequency += v * v;
  // Without scaling the spectrum carries N times the energy of the signal, so dividing by N * time
  // must give 1 at every size.
  EXPECT_NEAR(frequency / (static_cast<double>(N()) * time), 1.0, 1e-12);
}

TEST_P(FFTEverySize, AgreesWithThePlainRadix2RecursionToRounding) {
  const auto x = RandomSignal(N(), 200 + GetParam());
  EXPECT_LT(RelativeDifference(TransformedAt(GetParam(), x), PlainRadix2(x)), 1e-12);
}

TEST_P(FFTEverySize, DataAtAnyAddressGivesTheSameSpectrum) {
  // The vector doubles are not assumed to be 16-byte aligned.
  const auto x = RandomSignal(N(), 300 + GetParam());
  // One spare double lets the signal start 8 bytes into the buffer, an odd number of doubles from
  // its beginning.
  std::vector<double> shifted(x.size() + 1);
  std::copy(x.begin(), x.end(), shifted.begin() + 1);
  MakeTransform(GetParam())->Transform(shifted.data() + 1);
  const auto X = TransformedAt(GetParam(), x);
  // Compared exactly, with no tolerance: the address must not change even the rounding.
  EXPECT_TRUE(std::equal(X.begin(), X.end(), shifted.begin() + 1));
}

INSTANTIATE_TEST_SUITE_P(Exponents1To17, FFTEverySize, ::testing::Range(1u, 18u));

TEST(FFTTransform, MatchesTheDirectDftAtSmallSizes) {
  for (uint32_t exponent = 1; exponent <= 8; ++exponent) {
    const std::size_t n = std::size_t{1} << exponent;
    const auto x = RandomSignal(n, exponent);
    const auto direct = NaiveDft(x);
    std::vector<double> expected(2 * n);
    for (std::size_t k = 0; k < n; ++k) {
      expected[2 * k] = direct[k].real();
      expected[2 * k + 1] = direct[k].imag();
    }
    EXPECT_LT(RelativeDifference(TransformedAt(exponent, x), expected), 1e-13) << "n=" << n;
  }
}

TEST(FFTConcurrent, TransformsOfEverySizeRunAtOnceOnTheirOwnVectors) {
  // The transforms keep no state and build their tables on first use: four
  // threads starting together, each through every size in its own order,
  // get what one thread gets.
  constexpr unsigned kThreads = 4;
  // One slot per thread and exponent, allocated before the threads start; slot 0 stays unused.
  // Each thread writes only its own row, so the results need no lock.
  std::vector<std::vector<std::vector<double>>> results(kThreads,
                                                        std::vector<std::vector<double>>(18));
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Holds each thread until all four have arrived, so that their first uses of the tables
      // overlap.
      start.arrive_and_wait();
      for (uint32_t i = 0; i < 17; ++i) {
        // Since 5 and 17 have no common factor, the 17 steps reach each exponent once. Thread 0
        // starts 1, 6, 11, while thread 1 starts 8, 13, 1.
        const uint32_t exponent = 1 + (i * 5 + t * 7) % 17;
        results[t][exponent] =
            TransformedAt(exponent, RandomSignal(std::size_t{1} << exponent, exponent));
      }
    });
  }
  // The results may be read only after the joins, and the threads hold references to locals of
  // this test.
  for (std::thread& th : threads) th.join();
  for (uint32_t exponent = 1; exponent <= 17; ++exponent) {
    const auto expected =
        TransformedAt(exponent, RandomSignal(std::size_t{1} << exponent, exponent));
    for (unsigned t = 0; t < kThreads; ++t)
      EXPECT_EQ(results[t][exponent], expected) << "2^" << exponent;
  }
}

TEST(FFTFactory, UnknownExponentThrowsUnknownType) {
  FFTFactory empty;
  for (uint32_t exponent : {0u, 6u, 12u}) {
    try {
      empty.CreateObject(exponent);
      // Reached only if CreateObject returns; without it a missing exception would pass unnoticed.
      ADD_FAILURE() << "no exception for exponent " << exponent;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "Unknown Type");
    }
  }
  SetFFTSettings(FFTSettings{12, 500, FFTWindowNone, true});
  // 5 and 18 lie just outside the registered range, 6 and 17 are its two ends.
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
  // Point 200 is element 400, which a 256-point transform would overwrite. The buffer holds 256
  // points, so even that wrong transform would stay within bounds and show up as a failed
  // comparison.
  x[2 * 200] = 42.0;  // outside a 128-point transform
  f.CreateObject(7)->Transform(x.data());
  EXPECT_EQ(x[2 * 200], 42.0);
}

TEST(FFTSettingsTest, ExponentIsClampedOthersStoredUnchanged) {
  struct Row {
    uint32_t given;
    uint32_t stored;
  };
  // Covers both sides of the range 6 to 17, its ends and a value inside: 3 is raised to 6 and 20
  // lowered to 17.
  for (const Row& row : {Row{3, 6}, Row{20, 17}, Row{0, 6}, Row{6, 6}, Row{12, 12}, Row{17, 17}}) {
    SetFFTSettings(FFTSettings{row.given, 250, FFTWindowHann, true});
    const FFTSettings s = GetFFTSettings();
    EXPECT_EQ(s.sizeExponent, row.stored) << "given " << row.given;
    EXPECT_EQ(s.interval, 250u);
    EXPECT_EQ(s.window, FFTWindowHann);
    EXPECT_TRUE(s.removeMean);
  }
  SetFFTSettings(FFTSettings{12, 0, static_cast<FFTWindowFunction>(7), false});
  // Held until the test ends, so it covers both reads of the locked accessor.
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  EXPECT_EQ(GetFFTSettingsLocked().window, static_cast<FFTWindowFunction>(7));
  EXPECT_FALSE(GetFFTSettingsLocked().removeMean);
}

TEST(FFTSettingsTest, TransformsAreRegisteredOnceAscending) {
  SetFFTSettings(FFTSettings{12, 500, FFTWindowNone, true});
  // The second update must leave the list as it was, with no exponent entered twice.
  SetFFTSettings(FFTSettings{10, 500, FFTWindowNone, true});
  const std::vector<uint32_t> expected{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  EXPECT_EQ(TheFFTFactory().RegisteredExponents(), expected);
}

TEST(FFTWindowTest, EndpointAndCentreValues) {
  struct Row {
    FFTWindowFunction window;
    std::size_t n;
    double expected;
  };
  // For 64 points the centre lies at 31.5, so 31 and 32 share a value just below the peak. Hann
  // falls to zero at the ends, while Hamming and Blackman do not. A window value of 7 outside the
  // named ones weighs like no window, 1.0 throughout.
  const Row rows[] = {
      {FFTWindowTriangular, 0, 1.0 / 64},
      {FFTWindowTriangular, 63, 1.0 / 64},
      {FFTWindowTriangular, 31, 1.0 - 0.5 / 32},
      {FFTWindowTriangular, 32, 1.0 - 0.5 / 32},
      {FFTWindowHamming, 0, 0.08},
      {FFTWindowHamming, 63, 0.08},
      {FFTWindowHann, 0, 0.0},
      {FFTWindowHann, 63, 0.0},
      {FFTWindowBlackman, 0, 0.006879},
      {FFTWindowBlackman, 63, 0.006879},
      {FFTWindowNone, 0, 1.0},
      {FFTWindowNone, 40, 1.0},
      {static_cast<FFTWindowFunction>(7), 0, 1.0},
      {static_cast<FFTWindowFunction>(7), 31, 1.0},
  };
  for (const Row& row : rows)
    EXPECT_NEAR(FFTWindowValue(row.window, row.n, 64), row.expected, 1e-12)
        << "window " << row.window << " n=" << row.n;
}

TEST(FFTWindowTest, SymmetricAndPeakNearCentre) {
  for (FFTWindowFunction w :
       {FFTWindowTriangular, FFTWindowHamming, FFTWindowHann, FFTWindowBlackman}) {
    const auto c = FFTWindowCoefficients(w, 128);
    ASSERT_EQ(c.size(), 128u);
    for (std::size_t n = 0; n < 64; ++n) EXPECT_NEAR(c[n], c[127 - n], 1e-12) << "window " << w;
    // With 128 points the centre falls between 63 and 64, so the peak itself is not sampled and
    // the bound stays a little under 1.
    EXPECT_GT(c[63], 0.99) << "window " << w;
  }
}

}  // namespace fft_test
}  // namespace velmora
