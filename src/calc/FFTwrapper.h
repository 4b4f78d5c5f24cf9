#pragma once
// The per-channel object of the spectra: one per (source, node, channel). It
// buffers the values of one channel of one node, fills the gaps the node
// reports as lost, decides when a spectrum is due, prepares the windowed
// input and runs the transform on the "FFT" I/O thread, handing every
// finished spectrum to its owner.
//
// Threads and locks:
// - AddSample runs on the owner's worker; ComputeFFT on the FFT thread;
//   Cancel and the destructor on the thread that stops the owner.
// - The buffer, the scheduling state and the owner link are guarded by the
//   FFT settings mutex (FFTSettingsMutex), which AddSample holds for its
//   whole run. The wrapper has no lock of its own: the transform runs on
//   data that belongs to the computation alone, outside every lock, and the
//   delivery runs under the settings mutex, as Cancel does, so that once
//   Cancel returns no spectrum is delivered. Order: the settings mutex, then
//   whatever the owner's SetResult takes (a leaf); nothing holding the
//   owner's lock calls into a wrapper.
// - A computation queued on the FFT thread holds only a weak reference to
//   its wrapper: once the wrapper is gone it does nothing; one that runs
//   holds the wrapper, so the destructor never meets a transform. A wrapper
//   must be shared-owned (std::make_shared) before its first AddSample.
//
// Times come from TimerClock (steady; tests switch it to manual time), kept
// in ticks of 100 ns; only differences in whole milliseconds are used.

#include <boost/circular_buffer.hpp>
#include <boost/system/error_code.hpp>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/DeadlineTimer.h"
#include "dll/ChannelSelection.h"

namespace velmora {

// A finished spectrum: 2N doubles, real and imaginary parts interleaved.
using Spectrum = std::shared_ptr<const std::vector<double>>;

// Receives finished spectra. Called on the FFT thread with the FFT settings
// mutex held: it must not take that mutex nor call a wrapper, and it frees
// nothing there. It returns what it no longer keeps (the spectrum it
// replaced, or the one handed to it when it keeps none), which the wrapper
// releases after the mutex.
class FFTResultSink {
public:
  virtual Spectrum SetResult(const ChannelSpec& spec, uint32_t nodeID, Spectrum spectrum) = 0;

protected:
  ~FFTResultSink() = default;
};

class FFTwrapper : public std::enable_shared_from_this<FFTwrapper> {
public:
  // `fftLoop` is the event loop of the FFT thread; the timer lives on it.
  FFTwrapper(FFTResultSink* owner, uint32_t nodeID, const ChannelSpec& spec,
             boost::asio::io_context& fftLoop);
  ~FFTwrapper();
  FFTwrapper(const FFTwrapper&) = delete;
  FFTwrapper& operator=(const FFTwrapper&) = delete;

  // One value of the channel and the number of samples the node reports
  // lost before it; may start a computation.
  void AddSample(double value, uint32_t lostSamples);
  // The completion of the timer wait: the transform and its delivery.
  void ComputeFFT(const std::shared_ptr<std::vector<double>>& data,
                  const boost::system::error_code& error);
  // No spectrum is delivered after this returns; a pending wait is cancelled.
  void Cancel();

  // Observation for tests; each takes the settings mutex.
  size_t Capacity() const;
  std::vector<double> Buffered() const;
  uint32_t CurrentInterval() const;
  bool Busy() const;

  uint32_t GetNodeID() const { return nodeID; }
  const ChannelSpec& GetSpec() const { return spec; }

private:
  static int64_t NowTicks();

  const uint32_t nodeID;
  const ChannelSpec spec;

  // Guarded by the FFT settings mutex.
  FFTResultSink* owner;  // none once cancelled
  std::shared_ptr<boost::circular_buffer<double>> buffer;
  double lastValue = 0.0;
  bool busy = false;
  uint32_t lastDuration = 0;  // ms
  uint32_t currentInterval = 0;
  int64_t lastStart = 0;  // 100-ns ticks

  DeadlineTimer timer;
};

}  // namespace velmora
