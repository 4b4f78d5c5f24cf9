// The spectrum stream handler end to end: sample batches handed to the FFT
// stream listener as a source's listener thread hands them, per-source
// workers, the transforms on the real "FFT" thread, and the spectra fetched
// with FFTGet; and a replayed CSV log feeding the listener through the
// replay's own "Listen" calls.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "FFTSpectraSupport.h"
#include "dll/VelmoraReplay.h"
#include "io/AsyncThread.h"
#include "io/logger/LogReader.h"
#include "io/logger/ReplayTestSupport.h"
#include "support/ThreadBlocked.h"

namespace velmora {
namespace fft_handler_test {

using test::AccelBatch;
using test::AccelXSpectrum;
using test::Cosine;
using test::ResultCounter;
using test::SpectraTest;

void Feed(const std::wstring& port, uint32_t node, const std::vector<double>& values) {
  FFTGetListener()->Received(port, node, nullptr, nullptr, AccelBatch(values));
}

void ExpectPeak(const std::vector<double>& spectrum, size_t bin, double tolerance = 1e-9) {
  ASSERT_EQ(spectrum.size(), 128u);
  for (size_t k = 0; k < 64; ++k) {
    const double want = (k == bin || k == 64 - bin) ? 32.0 : 0.0;
    EXPECT_NEAR(std::hypot(spectrum[2 * k], spectrum[2 * k + 1]), want, tolerance) << k;
  }
}

TEST_F(SpectraTest, TwoNodesGiveTwoSpectraAndTakeDeliversEachOnce) {
  FFTInit(3, 0, FFTWindowNone, false);  // exponent 3 is stored as 6
  FFTStart(AccelXSpectrum());
  FFTStart(AccelXSpectrum());  // kept once
  ChannelSpec plain = AccelXSpectrum();
  plain.valueFunction = ValueFunction::None;
  FFTStart(plain);  // stored, never transformed
  ResultCounter results;
  for (int part = 0; part < 4; ++part) {
    Feed(L"com3", 1, Cosine(4, 16, 16 * part));
    Feed(L"com3", 2, Cosine(8, 16, 16 * part));
  }
  ASSERT_TRUE(results.WaitFor(2));

  const auto kept = FFTGet(L"com3", AccelXSpectrum(), false);
  ASSERT_EQ(kept.size(), 2u);
  ExpectPeak(kept.at(1), 4);
  ExpectPeak(kept.at(2), 8);
  EXPECT_EQ(FFTGet(L"com3", AccelXSpectrum(), false), kept);
  EXPECT_EQ(FFTGet(L"com3", AccelXSpectrum(), true), kept);
  EXPECT_TRUE(FFTGet(L"com3", AccelXSpectrum(), true).empty());
  EXPECT_TRUE(FFTGet(L"com3", plain, false).empty());
  EXPECT_TRUE(FFTGet(L"com4", AccelXSpectrum(), false).empty());
  EXPECT_EQ(results.Count(), 2u);  // 64 values per node: one computation each
}

// Samples before FFTStart and after FFTStop are not queued: with the mean
// removed, a buffer holding them would not give an all-zero spectrum of the
// constant that follows.
TEST_F(SpectraTest, SamplesOutsideStartAndStopAreIgnored) {
  FFTInit(6, 0, FFTWindowNone, true);
  ResultCounter results;
  Feed(L"com5", 1, std::vector<double>(60, 1000.0));
  EXPECT_TRUE(FFTGet(L"com5", AccelXSpectrum(), false).empty());
  FFTStart(AccelXSpectrum());
  Feed(L"com5", 1, std::vector<double>(64, 5.0));
  ASSERT_TRUE(results.WaitFor(1));
  const auto first = FFTGet(L"com5", AccelXSpectrum(), true);
  ASSERT_EQ(first.size(), 1u);
  for (double v : first.at(1)) EXPECT_NEAR(v, 0.0, 1e-9);

  FFTStop();
  EXPECT_TRUE(FFTGet(L"com5", AccelXSpectrum(), false).empty());
  Feed(L"com5", 1, std::vector<double>(60, 1000.0));  // no channels: dropped
  FFTStart(AccelXSpectrum());
  Feed(L"com5", 1, std::vector<double>(64, 5.0));
  ASSERT_TRUE(results.WaitFor(2));
  const auto second = FFTGet(L"com5", AccelXSpectrum(), true);
  ASSERT_EQ(second.size(), 1u);
  for (double v : second.at(1)) EXPECT_NEAR(v, 0.0, 1e-9);
}

// Lost samples reported with a value fill the channel's buffer with the
// value before it: 32 values, then one reporting 31 lost, make the 64 that
// start a computation.
TEST_F(SpectraTest, LostSamplesFillTheChannel) {
  FFTInit(6, 0, FFTWindowNone, false);
  FFTStart(AccelXSpectrum());
  ResultCounter results;
  Feed(L"com6", 1, std::vector<double>(32, 2.0));
  FFTGetListener()->Received(L"com6", 1, nullptr, nullptr, AccelBatch({3.0}, 31));
  ASSERT_TRUE(results.WaitFor(1));
  const auto got = FFTGet(L"com6", AccelXSpectrum(), true);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got.at(1)[0], 63 * 2.0 + 3.0, 1e-9);
}

// FFTStop waits for a transform that is still delivering; a batch arriving
// meanwhile is dropped with a log line, and no handler is made for it.
TEST_F(SpectraTest, BatchArrivingWhileStopRunsIsDropped) {
  test::LogCapture log(0);
  FFTInit(6, 0, FFTWindowNone, false);
  FFTStart(AccelXSpectrum());
  std::promise<void> delivering;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ResultCounter results([&delivering, released](size_t n) {
    if (n == 1) {
      delivering.set_value();
      released.wait();
    }
  });
  Feed(L"com7", 1, Cosine(4, 64));
  delivering.get_future().wait();
  const auto listener = FFTGetListener();

  std::promise<pid_t> stopper;
  std::atomic<bool> stopped{false};
  std::thread stopping([&] {
    stopper.set_value(test::CurrentThreadId());
    FFTStop();
    stopped = true;
  });
  ASSERT_TRUE(test::WaitUntilBlocked(stopper.get_future().get(), [&] { return stopped.load(); }));
  listener->Received(L"com7", 2, nullptr, nullptr, AccelBatch(Cosine(4, 64)));
  EXPECT_TRUE(log.Contains("FFT is in destructing, port=com7, node=2"));
  release.set_value();
  stopping.join();
  EXPECT_TRUE(FFTGet(L"com7", AccelXSpectrum(), false).empty());
}

// A node whose queue grows beyond 5000 samples loses them at the next batch.
TEST_F(SpectraTest, QueueBeyondFiveThousandSamplesIsCleared) {
  test::LogCapture log(-1);
  FFTInit(12, 1000000, FFTWindowNone, false);
  FFTStart(AccelXSpectrum());
  // One batch, built once: handing it over takes a copy only, so two batches
  // arrive well within the 50 ms between two passes of the worker.
  const auto batch = AccelBatch(std::vector<double>(5001, 1.0));
  const auto listener = FFTGetListener();
  for (int i = 0; i < 1000 && !log.Contains("Clearing FFT buffer"); ++i) {
    listener->Received(L"com8", 1, nullptr, nullptr, batch);
  }
  EXPECT_TRUE(log.Contains("Clearing FFT buffer"));
}

// A CSV log replayed at 1 ms per sample, the listener added to the replay as
// the GUI adds it.
class SpectraReplayTest : public test::ReplayTest {
protected:
  void TearDown() override {
    FFTStop();
    ReplayTest::TearDown();
  }
  test::LogCapture quiet_{-3};
};

TEST_F(SpectraReplayTest, ReplayedLogGivesTheSpectrumOfItsSamples) {
  const std::wstring file = dir_.File("cosine.csv");
  std::string text = "timestamp,node-id,ax,ay,az,gx,gy,gz\n";
  for (int k = 0; k < 64; ++k) {
    text += std::to_string(0.01 * (k + 1)) + ",3," +
            std::to_string(std::cos(2 * test::kSpectraPi * 8 * k / 64.0)) + ",0,9.81,0,0,0\n";
  }
  test::WriteText(file, text);
  FFTInit(6, 0, FFTWindowNone, false);
  FFTStart(AccelXSpectrum());
  ResultCounter results;
  ReplayAddListener(FFTGetListener(), file);
  ASSERT_TRUE(ReplayUpdate(test::Paced(file, 1000)));
  ASSERT_TRUE(results.WaitFor(1));
  const auto got = FFTGet(LogReader::PortName(file), AccelXSpectrum(), true);
  ASSERT_EQ(got.size(), 1u);
  ExpectPeak(got.at(3), 8, 1e-4);  // the log holds six decimals
}

TEST(SpectraShutdown, RemoveAllDropsTheListener) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FFTInit(6, 0, FFTWindowNone, false);
        FFTStart(AccelXSpectrum());
        Feed(L"com9", 1, Cosine(4, 10));
        const bool before = FFTGetListener() != nullptr;
        FFTHandler::RemoveAll();
        const bool after = !FFTGetListener() && FFTGet(L"com9", AccelXSpectrum(), false).empty();
        AsyncThread::StopAllIOContexts();
        AsyncThread::DestroyAll();
        std::exit(before && after ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace fft_handler_test
}  // namespace velmora
