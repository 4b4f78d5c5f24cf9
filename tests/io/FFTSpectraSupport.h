#pragma once
// Helpers of the spectrum handler tests: sample batches of one accelerometer
// axis, a counter of the spectra the FFT thread stores, and a fixture that
// stops every spectrum and I/O thread when a test ends.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "data/SensorInfo.h"
#include "io/FFTHandler.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"

namespace velmora::test {

constexpr double kSpectraPi = 3.141592653589793;

inline const ChannelSpec& AccelXSpectrum() {
  static const ChannelSpec channel(ValueType::Acceleration, 0, 0, GroupFunction::None,
                                   ValueFunction::FFT);
  return channel;
}

// Samples whose accelerometer x holds the values (y and z 0).
inline std::shared_ptr<std::vector<Sample>> AccelBatch(const std::vector<double>& xs,
                                                       uint32_t lost = 0) {
  auto batch = std::make_shared<std::vector<Sample>>();
  for (double x : xs) {
    Sample s;
    s.hasAccelerometer = true;
    s.accelerometer = Vector3{x, 0, 0};
    s.lostSamples = lost;
    batch->push_back(s);
  }
  return batch;
}

// n values of cos(2 pi bin k / 64), k from `first`.
inline std::vector<double> Cosine(int bin, int n, int first = 0) {
  std::vector<double> v;
  for (int k = first; k < first + n; ++k) v.push_back(std::cos(2 * kSpectraPi * bin * k / 64.0));
  return v;
}

// Counts the spectra stored by the FFT thread; `onResult` (optional) runs
// inside the observer with the count so far. The count lives as long as an
// observer call still running on the FFT thread.
class ResultCounter {
public:
  explicit ResultCounter(std::function<void(size_t)> onResult = nullptr)
      : state_(std::make_shared<State>()) {
    state_->onResult = std::move(onResult);
    FFTHandler::SetResultObserver([state = state_] {
      size_t n;
      {
        std::lock_guard<std::mutex> lock(state->mutex);
        n = ++state->count;
        state->changed.notify_all();
      }
      if (state->onResult) state->onResult(n);
    });
  }
  ~ResultCounter() { FFTHandler::SetResultObserver(nullptr); }
  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(30),
                                    [&] { return state_->count >= n; });
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->count;
  }

private:
  struct State {
    std::function<void(size_t)> onResult;
    std::mutex mutex;
    std::condition_variable changed;
    size_t count = 0;
  };
  std::shared_ptr<State> state_;
};

class SpectraTest : public ::testing::Test {
protected:
  void TearDown() override { FFTStop(); }

  IoThreadsGuard threads_;  // first: goes last
  LogCapture quiet_{-3};
};

}  // namespace velmora::test
