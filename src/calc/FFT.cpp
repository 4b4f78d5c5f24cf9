// FFTwrapper: the per-channel buffer of the spectra (declared in
// FFTwrapper.h). The file keeps the name its log lines show; the transforms
// themselves live in FFTTransforms.cpp.

#include <cmath>
#include <mutex>
#include <utility>

#include "calc/FFT.h"
#include "calc/FFTSettings.h"
#include "calc/FFTWindow.h"
#include "calc/FFTwrapper.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
constexpr size_t kFirstCapacity = 64;
constexpr int64_t kTicksPerMillisecond = 10000;
}  // namespace

int64_t FFTwrapper::NowTicks() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(TimerClock::now().time_since_epoch())
             .count() /
         100;
}

FFTwrapper::FFTwrapper(FFTResultSink* owner, uint32_t nodeID, const ChannelSpec& spec,
                       boost::asio::io_context& fftLoop)
    : nodeID(nodeID), spec(spec), owner(owner), timer(fftLoop.get_executor()) {
  // Expiry now: every wait completes at once and only serves to hand the
  // computation to the FFT thread (and to cancel one still pending).
  timer.expires_after(TimerClock::duration::zero());
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  currentInterval = GetFFTSettingsLocked().interval;
  lastStart = NowTicks();
}

FFTwrapper::~FFTwrapper() {
  VM_LOG(1, "Destructing FFTwrapper");
  {
    std::lock_guard<std::mutex> lock(FFTSettingsMutex());
    if (buffer) buffer->clear();
    buffer.reset();
  }
  // No transform of this wrapper runs now: a running one holds the wrapper.
  // The timer goes with the members; a wait still pending is cancelled and
  // its handler finds the wrapper gone.
}

void FFTwrapper::AddSample(double value, uint32_t lostSamples) {
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  const FFTSettings& settings = GetFFTSettingsLocked();
  const size_t target = size_t{1} << settings.sizeExponent;

  if (!buffer) {
    buffer = std::make_shared<boost::circular_buffer<double>>(kFirstCapacity);
  } else if (buffer->capacity() < target) {
    if (buffer->full()) buffer->set_capacity(buffer->capacity() * 2);
  } else if (buffer->capacity() > target) {
    buffer->rset_capacity(target);  // keeps the newest values
  }

  if (lostSamples != 0) {
    const size_t fill = std::min<size_t>(lostSamples, buffer->size());
    for (size_t i = 0; i < fill; ++i) buffer->push_back(lastValue);
  }
  buffer->push_back(value);
  lastValue = value;

  const size_t held = buffer->size();
  const auto exponent = static_cast<uint32_t>(std::log2(static_cast<double>(held)));
  if (exponent < 6) return;

  if (lastDuration > currentInterval && currentInterval < 4) {
    currentInterval *= 2;
  } else if (lastDuration < settings.interval && currentInterval != settings.interval) {
    currentInterval = settings.interval;
  }
  const int64_t now = NowTicks();
  const int64_t elapsed = (now - lastStart) / kTicksPerMillisecond;
  if (elapsed < static_cast<int64_t>(currentInterval) || busy) return;
  busy = true;
  lastStart = now;

  const size_t n = size_t{1} << exponent;
  double mean = 0.0;
  if (settings.removeMean) {
    double sum = 0.0;
    for (double v : *buffer) sum += v;
    mean = sum / static_cast<double>(held);
  }
  auto data = std::make_shared<std::vector<double>>();
  data->reserve(2 * n);
  const size_t first = held - n;
  for (size_t i = 0; i < n; ++i) {
    data->push_back(((*buffer)[first + i] - mean) * FFTWindowValue(settings.window, i, n));
    data->push_back(0.0);
  }
  timer.async_wait([weak = weak_from_this(), data](const boost::system::error_code& error) {
    // A wrapper destroyed meanwhile is not touched: nothing is delivered.
    if (const auto self = weak.lock()) self->ComputeFFT(data, error);
  });
}

void FFTwrapper::ComputeFFT(const std::shared_ptr<std::vector<double>>& data,
                            const boost::system::error_code& error) {
  if (error) {
    VM_LOG(0, "computeGFFT: canceled, " << error.message());
    return;
  }
  // Outside every lock: the data is this computation's own, and only the FFT
  // thread runs transforms. (Not even a look at the owner first: the worker
  // that queued this computation may still hold the settings mutex.)
  const auto exponent =
      static_cast<uint32_t>(std::lround(std::log2(static_cast<double>(data->size() / 2))));
  const auto transform = TheFFTFactory().CreateObject(exponent);
  transform->Transform(data->data());
  Spectrum spectrum = std::make_shared<const std::vector<double>>(std::move(*data));
  Spectrum released;
  bool delivered = false;
  {
    // Delivered under the settings mutex, as Cancel clears the owner under
    // it: a spectrum reaches an owner that has not cancelled, never a later
    // one.
    std::lock_guard<std::mutex> settingsLock(FFTSettingsMutex());
    lastDuration = static_cast<uint32_t>((NowTicks() - lastStart) / kTicksPerMillisecond);
    busy = false;
    if (owner) {
      released = owner->SetResult(spec, nodeID, std::move(spectrum));
      delivered = true;
    }
  }
  // What the owner gave back (and a spectrum nobody took) is freed here,
  // after the mutex that every worker's AddSample waits for.
  released.reset();
  spectrum.reset();
  // Cancelled while the wait was already complete: the wrapper is on its way
  // out.
  if (!delivered) VM_LOG(0, "computeGFFT: destructing, " << error.message());
}

void FFTwrapper::Cancel() {
  VM_LOG(1, "canceling FFTwrapper");
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  timer.cancel();
  owner = nullptr;
}

size_t FFTwrapper::Capacity() const {
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  return buffer ? buffer->capacity() : 0;
}

std::vector<double> FFTwrapper::Buffered() const {
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  return buffer ? std::vector<double>(buffer->begin(), buffer->end()) : std::vector<double>();
}

uint32_t FFTwrapper::CurrentInterval() const {
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  return currentInterval;
}

bool FFTwrapper::Busy() const {
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  return busy;
}

}  // namespace velmora
