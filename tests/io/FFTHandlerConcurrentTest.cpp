// The hand-offs of the spectra between threads: sources delivering batches
// on threads of their own (as links and replays do on theirs), the
// per-source workers, the FFT thread, and a caller changing the settings and
// the channels and fetching spectra all the while. A deadlock ends the run
// through the watchdog; every spectrum fetched must be whole.

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "FFTSpectraSupport.h"
#include "io/AsyncThread.h"
#include "support/ConnectionKit.h"
#include "support/Watchdog.h"

namespace velmora {
namespace fft_handler_concurrent_test {

using test::AccelBatch;
using test::AccelXSpectrum;
using test::Cosine;
using test::ResultCounter;
using test::SpectraTest;

using FFTHandlerConcurrent = SpectraTest;

bool Whole(const std::vector<double>& spectrum) {
  const size_t n = spectrum.size() / 2;
  return spectrum.size() % 2 == 0 && n >= 64 && n <= 256 && (n & (n - 1)) == 0;
}

TEST_F(FFTHandlerConcurrent, SourcesFeedWhileTheCallerReconfiguresAndFetches) {
  test::Watchdog watchdog("spectra hand-off", std::chrono::seconds(90));
  FFTInit(6, 0, FFTWindowHann, true);
  FFTStart(AccelXSpectrum());
  const std::vector<std::wstring> ports = {L"com1", L"com2", L"log:a.csv"};

  std::atomic<bool> done{false};
  std::latch started(static_cast<std::ptrdiff_t>(ports.size()) + 1);
  std::vector<std::thread> sources;
  for (const std::wstring& port : ports) {
    sources.emplace_back([&, port] {
      const auto listener = FFTGetListener();
      started.arrive_and_wait();
      for (int round = 0; !done; ++round) {
        for (uint32_t node = 1; node <= 2; ++node) {
          listener->Received(port, node, nullptr, nullptr,
                             AccelBatch(Cosine(static_cast<int>(node) * 4, 32, 32 * round),
                                        round % 7 == 0 ? 2 : 0));
        }
      }
    });
  }
  ResultCounter computed;
  started.arrive_and_wait();

  size_t fetched = 0;
  size_t seen = 0;
  bool allWhole = true;
  for (int cycle = 0; cycle < 60; ++cycle) {
    // Registration and new settings while batches flow.
    FFTInit(6 + cycle % 3, cycle % 2, static_cast<FFTWindowFunction>(cycle % 5), cycle % 2 == 0);
    for (const std::wstring& port : ports) {
      for (const auto& [node, spectrum] : FFTGet(port, AccelXSpectrum(), cycle % 2 == 0)) {
        ++fetched;
        allWhole = allWhole && Whole(spectrum) && (node == 1 || node == 2);
      }
    }
    if (cycle % 10 == 9) {
      // At least one spectrum per stretch, fetched before the stop drops it.
      if (!computed.WaitFor(seen + 1)) {
        ADD_FAILURE() << "no spectrum in cycles up to " << cycle;
        break;
      }
      for (const std::wstring& port : ports) {
        for (const auto& [node, spectrum] : FFTGet(port, AccelXSpectrum(), true)) {
          ++fetched;
          allWhole = allWhole && Whole(spectrum) && (node == 1 || node == 2);
        }
      }
      FFTStop();
      // Spectra stored before the stop went with the handlers; the stop
      // waited for deliveries in progress, so the count is final here.
      seen = computed.Count();
      FFTStart(AccelXSpectrum());
    }
  }
  done = true;
  for (std::thread& t : sources) t.join();
  EXPECT_TRUE(allWhole);
  EXPECT_GE(fetched, 6u);

  // Afterwards the handlers still work: one more computation on a quiet port.
  FFTStop();
  FFTInit(6, 0, FFTWindowNone, false);
  FFTStart(AccelXSpectrum());
  ResultCounter results;
  FFTGetListener()->Received(L"com9", 1, nullptr, nullptr, AccelBatch(Cosine(4, 64)));
  ASSERT_TRUE(results.WaitFor(1));
  const auto last = FFTGet(L"com9", AccelXSpectrum(), true);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_NEAR(last.at(1)[8], 32.0, 1e-9);  // bin 4, real part
}

// The FFT thread delivers into a handler while FFTStop cancels its wrappers
// and drops it: every stop waits for a delivery in progress, and nothing
// arrives after it.
TEST_F(FFTHandlerConcurrent, StopRacesDeliveries) {
  test::Watchdog watchdog("stop against deliveries", std::chrono::seconds(90));
  FFTInit(6, 0, FFTWindowNone, false);
  const auto listener = FFTGetListener();
  for (int cycle = 0; cycle < 30; ++cycle) {
    FFTStart(AccelXSpectrum());
    std::atomic<bool> done{false};
    std::thread source([&] {
      for (int round = 0; !done; ++round) {
        listener->Received(L"com3", 1, nullptr, nullptr, AccelBatch(Cosine(4, 64, 64 * round)));
      }
    });
    ResultCounter results;
    ASSERT_TRUE(results.WaitFor(1));
    FFTStop();
    const size_t atStop = results.Count();
    done = true;
    source.join();
    test::DrainIoThread(AsyncThread::FFT);
    EXPECT_EQ(results.Count(), atStop) << "cycle " << cycle;
    EXPECT_TRUE(FFTGet(L"com3", AccelXSpectrum(), false).empty());
  }
}

}  // namespace fft_handler_concurrent_test
}  // namespace velmora
