#pragma once
// Spectra of streamed samples, per source, node and channel, and the
// library functions that configure and fetch them.
//
// The one FFTstreamListener (registered by FFTInit on every connection, by
// the caller on replays) hands every sample batch to FFTHandler::
// ReceivedSamples, which queues it per node in the source's FFTHandler. Each
// handler's worker thread makes a pass every 50 ms, feeding every value of
// every started spectrum channel to the FFTwrapper of that node and channel;
// the transforms run on the "FFT" I/O thread and come back through SetResult.
//
// Threads: the caller's (the library functions), the thread on which a source
// calls its listeners ("Listen" for connections and replays), one worker per
// handler, the FFT thread.
//
// The state (channels, the listener, the handlers by port) is a part of the
// context, which is never destroyed at exit: a handler left then would be
// torn down after the I/O thread its wrappers' work belongs to. The
// library's shutdown empties it, and so does the context's end.
//
// Locks: the spectra's state (channels, listener pointer, handler registry,
// the count of stops running, the result observer, and each handler's
// queues, spectra, stop flag and the worker's wait) is a leaf table under
// the context's one leaf lock, held only to enter, take or copy: a batch is
// queued under it, a worker's pass takes its batches and a copy of the
// channels under it and feeds the wrappers without it, a spectrum is stored
// under it (kept shared: a fetch copies it after the lock, and the one it
// replaced is freed by the FFT thread after its locks). Nothing is called and no other lock is
// taken under it (log lines are written after it is released; a handler's worker is started under
// it, as the I/O threads are). Each wrapper's state is guarded by the FFT settings mutex, which the
// FFT thread holds while it delivers a spectrum into SetResult, which takes the leaf lock: settings
// mutex, then the leaf. Nothing takes the settings mutex under the leaf lock (FFTInit applies the
// settings before it takes the listener; Stop cancels the wrappers after releasing it, FFTStop
// stops the handlers after releasing it). FFTStop takes the handlers out under the leaf lock and
// stops them after releasing it; while a stop runs, batches and passes are dropped with a log line.
// FFTInit and RemoveAll call the connection registry with no lock held.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "calc/FFTWindow.h"
#include "calc/FFTwrapper.h"
#include "dll/ChannelSelection.h"
#include "dll/StreamListener.h"

namespace velmora {

struct FFTState;
struct Sample;

// Applies the FFT settings (exponent clamped to 6..17, interval in ms,
// window, remove mean) and registers the FFT stream listener for all
// present and future connections (a second registration has no effect).
void FFTInit(uint32_t sizeExponent, uint32_t interval, FFTWindowFunction window, bool removeMean);
// Adds a spectrum channel (once). Only specs with a value type and the
// value function FFT are transformed.
void FFTStart(const ChannelSpec& spec);
// Empties the channels and stops and drops every source's handler, with its
// queued samples, wrappers, pending computations and spectra.
void FFTStop();
// The FFT stream listener, for sources FFTInit does not reach (replays);
// empty after FFTHandler::RemoveAll.
std::shared_ptr<StreamListener> FFTGetListener();
// The latest spectrum per node of `spec` on `port` (2N doubles, interleaved);
// with `take` they are removed. Empty without a handler or spectrum.
const std::map<uint32_t, std::vector<double>> FFTGet(const std::wstring& port,
                                                     const ChannelSpec& spec, bool take);

class FFTstreamListener : public StreamListener {
public:
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  ~FFTstreamListener() override;
};

class FFTHandler final : public FFTResultSink {
public:
  using NodeResults = std::map<uint32_t, std::vector<double>>;

  // Queues a batch of the source `port` (the thread calling the source's
  // listeners). Creates the source's handler when channels are started.
  static void ReceivedSamples(const std::wstring& port, uint32_t nodeID,
                              const std::shared_ptr<std::vector<Sample>>& samples);
  // The library's shutdown step: FFTStop, then the listener is unregistered
  // from all connections and dropped.
  static void RemoveAll();

  // Starts the worker, which takes its passes' channels from `state` (whose
  // leaf lock guards the handler); the thread library's resource error
  // passes out.
  explicit FFTHandler(FFTState& state);
  ~FFTHandler();
  FFTHandler(const FFTHandler&) = delete;
  FFTHandler& operator=(const FFTHandler&) = delete;

  // Stores the spectrum unless the handler is stopping; returns the one it
  // replaced (or the one refused).
  Spectrum SetResult(const ChannelSpec& spec, uint32_t nodeID, Spectrum spectrum) override;
  NodeResults GetResult(const ChannelSpec& spec, bool take);
  // Ends the worker (never call it on the worker), cancels and drops every
  // wrapper and empties the queues; the results stay, and none arrives after
  // it began.
  void Stop();

  // Test seam: runs on the FFT thread after every stored spectrum, with the
  // FFT settings mutex held and no leaf lock; it must not call the FFT
  // functions. An empty function removes it.
  static void SetResultObserver(std::function<void()> observer);

private:
  friend const std::map<uint32_t, std::vector<double>> FFTGet(const std::wstring& port,
                                                              const ChannelSpec& spec, bool take);

  struct WrapperKey {
    uint32_t nodeID;
    ChannelSpec spec;
    bool operator<(const WrapperKey& other) const {
      if (nodeID != other.nodeID) return nodeID < other.nodeID;
      return spec < other.spec;
    }
  };
  // Spectra are kept shared, so a fetch copies them after the leaf lock is
  // released.
  using SharedResults = std::map<uint32_t, Spectrum>;

  // The worker: a pass over the queued samples every 50 ms until stopped.
  void ProcessBuffer();
  void ProcessSample(const std::set<ChannelSpec>& channels, const Sample& sample, uint32_t nodeID);
  // The spectra of `spec`, taken out with `take`; the leaf lock held.
  SharedResults ResultsLocked(const ChannelSpec& spec, bool take);
  static NodeResults Copy(const SharedResults& shared);

  FFTState& state;
  std::map<ChannelSpec, SharedResults> results;     // leaf lock
  std::map<uint32_t, std::vector<Sample>> pending;  // leaf lock
  bool stop = false;                                // leaf lock
  // The worker's alone (and Stop's once the worker is joined).
  std::map<WrapperKey, std::shared_ptr<FFTwrapper>> wrappers;
  // The worker's wait between passes (on the leaf lock), cut short by Stop.
  std::condition_variable sleepCondition;
  std::thread worker;
};

}  // namespace velmora
