// The per-channel spectrum buffer on the real "FFT" I/O thread: buffer
// growth and cut, lost-sample filling, the prepared input (newest values,
// mean over all, windows), the scheduling by interval and busy state, and
// cancellation. The test thread plays the owner's worker; a recording sink
// plays the owner. Times are manual where they matter.

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>
#include <chrono>
#include <cmath>
#include <complex>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "calc/FFTSettings.h"
#include "calc/FFTWindow.h"
#include "calc/FFTwrapper.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

namespace velmora {
namespace ff_twrapper_test {

constexpr double kPi = 3.141592653589793;

class RecordingSink : public FFTResultSink {
public:
  Spectrum SetResult(const ChannelSpec& spec, uint32_t node, Spectrum spectrum) override {
    std::lock_guard<std::mutex> lock(mutex_);
    specs_.push_back(spec);
    nodes_.push_back(node);
    spectra_.push_back(*spectrum);
    changed_.notify_all();
    return spectrum;  // a copy is kept: the wrapper releases its own
  }
  // Waits (bounded, as a deadlock guard) until `n` spectra have arrived.
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return spectra_.size() >= n; });
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return spectra_.size();
  }
  std::vector<double> Last() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return spectra_.back();
  }
  std::vector<uint32_t> Nodes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nodes_;
  }

private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ChannelSpec> specs_;
  std::vector<uint32_t> nodes_;
  std::vector<std::vector<double>> spectra_;
};

// Keeps the FFT thread inside a handler until released, so computations
// queue behind it.
class FFTThreadHold {
public:
  FFTThreadHold() {
    // The handler keeps only the future: the hold may be gone before the
    // handler has returned.
    boost::asio::post(AsyncThread::GetIOContext(AsyncThread::FFT),
                      [&entered = entered_, released = release_.get_future().share()] {
                        entered.set_value();
                        released.wait();
                      });
    entered_.get_future().wait();
  }
  ~FFTThreadHold() { Release(); }
  void Release() {
    if (!released_) {
      released_ = true;
      release_.set_value();
    }
  }

private:
  std::promise<void> entered_;
  std::promise<void> release_;
  bool released_ = false;
};

FFTSettings Settings(uint32_t exponent, uint32_t interval, FFTWindowFunction window = FFTWindowNone,
                     bool removeMean = false) {
  FFTSettings s;
  s.sizeExponent = exponent;
  s.interval = interval;
  s.window = window;
  s.removeMean = removeMean;
  return s;
}

std::vector<std::complex<double>> NaiveDft(const std::vector<double>& x) {
  const size_t n = x.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    for (size_t j = 0; j < n; ++j) {
      const double angle = -2.0 * kPi * static_cast<double>((j * k) % n) / static_cast<double>(n);
      out[k] += x[j] * std::complex<double>(std::cos(angle), std::sin(angle));
    }
  }
  return out;
}

void ExpectSpectrum(const std::vector<double>& got, const std::vector<std::complex<double>>& want,
                    double tolerance = 1e-9) {
  ASSERT_EQ(got.size(), 2 * want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(got[2 * k], want[k].real(), tolerance) << "bin " << k;
    EXPECT_NEAR(got[2 * k + 1], want[k].imag(), tolerance) << "bin " << k;
  }
}

const ChannelSpec kSpec(ValueType::Acceleration, 0, 0, GroupFunction::None, ValueFunction::FFT);

class FFTwrapperTest : public ::testing::Test {
protected:
  std::shared_ptr<FFTwrapper> Make(uint32_t node = 7) {
    return std::make_shared<FFTwrapper>(&sink_, node, kSpec,
                                        AsyncThread::GetIOContext(AsyncThread::FFT));
  }

  test::IoThreadsGuard threads_;  // first: goes last
  test::LogCapture quiet_{-3};
  RecordingSink sink_;
};

TEST_F(FFTwrapperTest, CapacityDoublesWhenFullUpToTheExponentAndIsCutWhenItIsLowered) {
  SetFFTSettings(Settings(12, 1000000));  // no computation gets due
  auto wrapper = Make();
  std::vector<size_t> capacities;
  for (int i = 0; i < 5000; ++i) {
    wrapper->AddSample(i, 0);
    if (capacities.empty() || capacities.back() != wrapper->Capacity()) {
      capacities.push_back(wrapper->Capacity());
    }
  }
  EXPECT_EQ(capacities, (std::vector<size_t>{64, 128, 256, 512, 1024, 2048, 4096}));
  const std::vector<double> before = wrapper->Buffered();
  ASSERT_EQ(before.size(), 4096u);
  EXPECT_EQ(before.back(), 4999);

  SetFFTSettings(Settings(10, 1000000));
  wrapper->AddSample(5000, 0);
  EXPECT_EQ(wrapper->Capacity(), 1024u);
  const std::vector<double> after = wrapper->Buffered();
  ASSERT_EQ(after.size(), 1024u);
  EXPECT_EQ(after.front(), 5000 - 1023);  // the newest 1024 values stay
  EXPECT_EQ(after.back(), 5000);
  EXPECT_EQ(sink_.Count(), 0u);
}

TEST_F(FFTwrapperTest, LostSamplesRepeatTheLastValueAtMostAsOftenAsValuesAreHeld) {
  SetFFTSettings(Settings(12, 1000000));
  struct Case {
    std::vector<double> held;
    uint32_t lost;
    std::vector<double> want;
  } cases[] = {
      {{1, 2, 3}, 5, {1, 2, 3, 3, 3, 3, 9}},  // 5 lost into 3 values: 3 repeats
      {{1, 2, 3}, 2, {1, 2, 3, 3, 3, 9}},
      {{}, 4, {9}},  // an empty buffer receives none
      {{4}, 0, {4, 9}},
  };
  for (const Case& c : cases) {
    auto wrapper = Make();
    for (double v : c.held) wrapper->AddSample(v, 0);
    wrapper->AddSample(9, c.lost);
    EXPECT_EQ(wrapper->Buffered(), c.want) << "lost " << c.lost << " into " << c.held.size();
  }
}

TEST_F(FFTwrapperTest, CosineAtABinFrequencyPeaksInItsTwoBins) {
  SetFFTSettings(Settings(6, 0));
  auto wrapper = Make();
  for (int n = 0; n < 64; ++n) wrapper->AddSample(std::cos(2 * kPi * 4 * n / 64.0), 0);
  ASSERT_TRUE(sink_.WaitFor(1));
  const std::vector<double> spectrum = sink_.Last();
  ASSERT_EQ(spectrum.size(), 128u);
  for (size_t k = 0; k < 64; ++k) {
    const double want = (k == 4 || k == 60) ? 32.0 : 0.0;
    EXPECT_NEAR(spectrum[2 * k], want, 1e-9) << k;
    EXPECT_NEAR(spectrum[2 * k + 1], 0.0, 1e-9) << k;
  }
  EXPECT_EQ(sink_.Nodes(), std::vector<uint32_t>{7});
}

TEST_F(FFTwrapperTest, ConstantInputGivesZerosWithoutMeanAndNTimesItInBinZeroWithIt) {
  for (bool removeMean : {true, false}) {
    SetFFTSettings(Settings(6, 0, FFTWindowNone, removeMean));
    RecordingSink sink;
    auto wrapper =
        std::make_shared<FFTwrapper>(&sink, 1, kSpec, AsyncThread::GetIOContext(AsyncThread::FFT));
    for (int n = 0; n < 64; ++n) wrapper->AddSample(2.5, 0);
    ASSERT_TRUE(sink.WaitFor(1));
    std::vector<std::complex<double>> want(64);
    if (!removeMean) want[0] = 64 * 2.5;
    ExpectSpectrum(sink.Last(), want);
  }
}

// Every window, with and without the mean removed, against a direct DFT of
// the windowed input of an uneven signal.
TEST_F(FFTwrapperTest, InputIsWindowedAfterTheMeanIsRemoved) {
  const FFTWindowFunction windows[] = {FFTWindowNone,     FFTWindowTriangular,
                                       FFTWindowHamming,  FFTWindowHann,
                                       FFTWindowBlackman, static_cast<FFTWindowFunction>(7)};
  std::vector<double> signal;
  for (int n = 0; n < 64; ++n) signal.push_back(3.0 + std::sin(0.3 * n) + 0.01 * n * n);
  for (FFTWindowFunction window : windows) {
    for (bool removeMean : {false, true}) {
      SetFFTSettings(Settings(6, 0, window, removeMean));
      RecordingSink sink;
      auto wrapper = std::make_shared<FFTwrapper>(&sink, 1, kSpec,
                                                  AsyncThread::GetIOContext(AsyncThread::FFT));
      for (double v : signal) wrapper->AddSample(v, 0);
      ASSERT_TRUE(sink.WaitFor(1));
      double mean = 0.0;
      if (removeMean) {
        for (double v : signal) mean += v / 64.0;
      }
      const std::vector<double> w = FFTWindowCoefficients(window, 64);
      std::vector<double> input;
      for (size_t n = 0; n < 64; ++n) input.push_back((signal[n] - mean) * w[n]);
      SCOPED_TRACE(testing::Message() << "window " << window << ", remove mean " << removeMean);
      ExpectSpectrum(sink.Last(), NaiveDft(input), 1e-8);
    }
  }
}

// 100 values held: the newest 64 are transformed, the mean is taken over all
// 100. Manual time holds the computation back until the 100th value.
TEST_F(FFTwrapperTest, TransformTakesTheNewestValuesAndTheMeanOfAllHeld) {
  test::ManualClock clock(AsyncThread::FFT);
  SetFFTSettings(Settings(12, 1000, FFTWindowNone, true));
  auto wrapper = Make();
  for (int i = 0; i < 36; ++i) wrapper->AddSample(100.0, 0);
  for (int i = 0; i < 63; ++i) wrapper->AddSample(1.0, 0);
  EXPECT_EQ(sink_.Count(), 0u);  // the interval has not passed yet
  clock.Shift(std::chrono::milliseconds(1000));
  wrapper->AddSample(1.0, 0);
  ASSERT_TRUE(sink_.WaitFor(1));
  const std::vector<double> spectrum = sink_.Last();
  ASSERT_EQ(spectrum.size(), 128u);
  const double mean = (36 * 100.0 + 64 * 1.0) / 100.0;
  EXPECT_NEAR(spectrum[0], 64 * (1.0 - mean), 1e-9);
  for (size_t k = 1; k < 64; ++k) EXPECT_NEAR(std::abs(spectrum[2 * k]), 0.0, 1e-9) << k;
}

// Interval 0: one computation at a time, the next with the first value
// after the previous transform finished.
TEST_F(FFTwrapperTest, IntervalZeroStartsANewComputationOnceThePreviousHasFinished) {
  SetFFTSettings(Settings(6, 0));
  auto wrapper = Make();
  {
    FFTThreadHold hold;
    for (int i = 0; i < 70; ++i) wrapper->AddSample(i, 0);
    EXPECT_TRUE(wrapper->Busy());
  }
  ASSERT_TRUE(sink_.WaitFor(1));
  test::DrainIoThread(AsyncThread::FFT);
  EXPECT_EQ(sink_.Count(), 1u);  // the values added while busy started nothing
  EXPECT_FALSE(wrapper->Busy());
  wrapper->AddSample(70, 0);
  ASSERT_TRUE(sink_.WaitFor(2));
  // The second transform holds the newest 64 values: 7 .. 70.
  const std::vector<double> spectrum = sink_.Last();
  double sum = 0.0;
  for (int v = 7; v <= 70; ++v) sum += v;
  EXPECT_NEAR(spectrum[0], sum, 1e-9);
}

// Interval 1 with transforms taking 10 ms: the interval doubles to 2 and 4
// and stays there; a transform of less than 1 ms brings it back to 1.
TEST_F(FFTwrapperTest, SlowTransformsStretchTheIntervalUpToFourMilliseconds) {
  test::ManualClock clock(AsyncThread::FFT);
  SetFFTSettings(Settings(6, 1));
  auto wrapper = Make();
  for (int i = 0; i < 63; ++i) wrapper->AddSample(i, 0);
  clock.Shift(std::chrono::milliseconds(1));

  std::vector<uint32_t> intervals;
  size_t delivered = 0;
  // One value; when it starts a computation, the transform "takes" `ms`.
  auto step = [&](int ms) {
    FFTThreadHold hold;
    wrapper->AddSample(1.0, 0);
    intervals.push_back(wrapper->CurrentInterval());
    const bool started = wrapper->Busy();
    clock.Shift(std::chrono::milliseconds(ms));
    hold.Release();
    if (started) {
      ASSERT_TRUE(sink_.WaitFor(++delivered));
    }
  };
  step(10);
  step(10);
  step(10);
  step(10);
  step(0);
  step(0);
  EXPECT_EQ(intervals, (std::vector<uint32_t>{1, 2, 4, 4, 4, 1}));
  EXPECT_EQ(delivered, 5u);
}

TEST_F(FFTwrapperTest, CancelledWrapperDeliversNothing) {
  test::LogCapture log(0);
  SetFFTSettings(Settings(6, 0));
  auto wrapper = Make();
  {
    FFTThreadHold hold;
    for (int i = 0; i < 64; ++i) wrapper->AddSample(i, 0);
    ASSERT_TRUE(wrapper->Busy());
    wrapper->Cancel();
  }
  test::DrainIoThread(AsyncThread::FFT);
  EXPECT_EQ(sink_.Count(), 0u);
  EXPECT_TRUE(log.Contains("computeGFFT: canceled, "));
  // Values after the cancellation start nothing more (the wrapper stays busy).
  for (int i = 0; i < 64; ++i) wrapper->AddSample(i, 0);
  test::DrainIoThread(AsyncThread::FFT);
  EXPECT_EQ(sink_.Count(), 0u);
}

TEST_F(FFTwrapperTest, WrapperDestroyedWithAComputationQueuedIsNotTouched) {
  SetFFTSettings(Settings(6, 0));
  auto wrapper = Make();
  {
    FFTThreadHold hold;
    for (int i = 0; i < 64; ++i) wrapper->AddSample(i, 0);
    ASSERT_TRUE(wrapper->Busy());
    wrapper.reset();  // the destructor runs here, the wait still queued
  }
  test::DrainIoThread(AsyncThread::FFT);
  EXPECT_EQ(sink_.Count(), 0u);
}

}  // namespace ff_twrapper_test
}  // namespace velmora
