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
// Locks, outermost first: the interface mutex (channels, listener pointer,
// handler registry, the count of stops running, the result observer), a
// handler's mutex (its
// queues, wrappers, spectra and the worker's wait), the FFT settings mutex
// (inside FFTwrapper::AddSample). A worker's pass copies the channels under
// the interface mutex and runs under its handler's mutex alone. FFTStop takes
// the handlers out under the interface mutex and stops them after releasing
// it; while a stop runs, batches and passes are dropped with a log line. The
// FFT thread holds a wrapper's mutex when it takes a handler's mutex in
// SetResult and, after releasing that, the interface mutex to copy the
// result observer; nothing takes a wrapper's mutex under either (Stop cancels
// the wrappers after releasing its handler's mutex, FFTStop stops the
// handlers after releasing the interface mutex). FFTInit and RemoveAll call
// the connection registry with none of these locks held.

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

  // Starts the worker; the thread library's resource error passes out.
  FFTHandler();
  ~FFTHandler();
  FFTHandler(const FFTHandler&) = delete;
  FFTHandler& operator=(const FFTHandler&) = delete;

  void SetResult(const ChannelSpec& spec, uint32_t nodeID,
                 const std::vector<double>& spectrum) override;
  NodeResults GetResult(const ChannelSpec& spec, bool take);
  // Ends the worker (never call it on the worker), cancels and drops every
  // wrapper and empties the queues; the results stay.
  void Stop();

  // Test seam: runs on the FFT thread after every stored spectrum, with the
  // wrapper's mutex held and no spectrum lock; it must not call the FFT
  // functions. An empty function removes it.
  static void SetResultObserver(std::function<void()> observer);

private:
  struct WrapperKey {
    uint32_t nodeID;
    ChannelSpec spec;
    bool operator<(const WrapperKey& other) const {
      if (nodeID != other.nodeID) return nodeID < other.nodeID;
      return spec < other.spec;
    }
  };

  // The worker: a pass over the queued samples every 50 ms until stopped.
  void ProcessBuffer();
  void ProcessSample(const std::set<ChannelSpec>& channels, const Sample& sample, uint32_t nodeID);

  std::map<ChannelSpec, NodeResults> results;                  // handlerMutex
  std::map<WrapperKey, std::shared_ptr<FFTwrapper>> wrappers;  // handlerMutex
  std::map<uint32_t, std::vector<Sample>> pending;             // handlerMutex
  bool stop = false;                                           // handlerMutex
  std::thread worker;
  std::mutex handlerMutex;
  // The worker's wait between passes (on handlerMutex), cut short by Stop.
  std::condition_variable sleepCondition;
};

}  // namespace velmora
