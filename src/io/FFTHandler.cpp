#include "io/FFTHandler.h"

#include <chrono>
#include <set>

#include "calc/FFTSettings.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/Context.h"

namespace velmora {

namespace {

constexpr size_t kPendingReserve = 1000;
constexpr size_t kPendingLimit = 5000;
constexpr auto kPassPeriod = std::chrono::milliseconds(50);

}  // namespace

// A part of the context: the current context is never destroyed at exit, so
// a handler left then is not torn down after the I/O threads its wrappers'
// timers belong to. The context's end stops the handlers before it stops the
// loops. A leaf table: every member, and each handler's queues, spectra and
// stop flag, under the context's leaf lock.
struct FFTState {
  explicit FFTState(std::mutex& leafLock)
      : leaf(leafLock), listener(std::make_shared<FFTstreamListener>()) {}

  std::mutex& leaf;
  std::set<ChannelSpec> channels;
  std::shared_ptr<FFTstreamListener> listener;
  // FFTStop and RemoveAll calls running: batches and passes meanwhile are
  // dropped, so no handler is made or fed while the old ones are stopped.
  unsigned stopsRunning = 0;
  std::function<void()> observer;
  // Last, so that handlers left at the part's release are stopped while the
  // rest of the state their workers read still exists.
  std::map<std::wstring, std::shared_ptr<FFTHandler>> handlers;
};

Context::Part<FFTState> MakeFFTState(std::mutex& leaf) {
  return {new FFTState(leaf), [](FFTState* state) { delete state; }};
}

namespace {

FFTState& fftState() { return Context::Current().Spectra(); }

bool IsTransformed(const ChannelSpec& spec) {
  return spec.valueType != ValueType::Disabled && spec.valueFunction == ValueFunction::FFT;
}

}  // namespace

void FFTInit(uint32_t sizeExponent, uint32_t interval, FFTWindowFunction window, bool removeMean) {
  FFTState& state = fftState();
  FFTSettings settings;
  settings.sizeExponent = sizeExponent;
  settings.interval = interval;
  settings.window = window;
  settings.removeMean = removeMean;
  // Before the leaf lock: the settings mutex comes first (a delivery holds it
  // while it stores a spectrum under the leaf lock).
  SetFFTSettings(settings);
  std::shared_ptr<FFTstreamListener> listener;
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    listener = state.listener;
  }
  // Registered with no lock held: the registration waits for the
  // connections' listener locks, under which their samples arrive here.
  if (listener) ConnectionHandler::AddListener(L"", listener);
}

void FFTStart(const ChannelSpec& spec) {
  FFTState& state = fftState();
  std::lock_guard<std::mutex> lock(state.leaf);
  state.channels.insert(spec);
}

namespace {

// Counts one stop running for as long as it lives.
class FFTStopRunning {
public:
  explicit FFTStopRunning(FFTState& s) : state(s) {
    std::lock_guard<std::mutex> lock(state.leaf);
    ++state.stopsRunning;
  }
  ~FFTStopRunning() {
    std::lock_guard<std::mutex> lock(state.leaf);
    --state.stopsRunning;
  }
  FFTStopRunning(const FFTStopRunning&) = delete;
  FFTStopRunning& operator=(const FFTStopRunning&) = delete;

private:
  FFTState& state;
};

}  // namespace

void FFTStop() {
  FFTState& state = fftState();
  const FFTStopRunning running(state);
  std::map<std::wstring, std::shared_ptr<FFTHandler>> stopping;
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    state.channels.clear();
    stopping.swap(state.handlers);
  }
  // Stopped outside the leaf lock: a worker's pass in progress takes it, and
  // a transform still delivering holds the settings mutex, which the
  // wrappers' cancellation waits for.
  for (auto& [port, handler] : stopping) handler->Stop();
  stopping.clear();
}

std::shared_ptr<StreamListener> FFTGetListener() {
  FFTState& state = fftState();
  std::lock_guard<std::mutex> lock(state.leaf);
  return state.listener;
}

const std::map<uint32_t, std::vector<double>> FFTGet(const std::wstring& port,
                                                     const ChannelSpec& spec, bool take) {
  FFTState& state = fftState();
  FFTHandler::SharedResults found;
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    const auto it = state.handlers.find(port);
    if (it == state.handlers.end()) return {};
    found = it->second->ResultsLocked(spec, take);
  }
  return FFTHandler::Copy(found);
}

void FFTstreamListener::Received(const std::wstring& port, uint32_t node,
                                 std::shared_ptr<std::vector<VelmoraConfig>>,
                                 std::shared_ptr<std::vector<VelmoraCommands>>,
                                 std::shared_ptr<std::vector<Sample>> samples) const {
  if (!samples) return;
  try {
    FFTHandler::ReceivedSamples(port, node, samples);
  } catch (const std::exception& e) {
    // A handler whose worker could not start: the batch is lost, the
    // source's other listeners go on.
    VM_LOG(0, "port=" << port << ", node=" << node << ", error=" << e);
  }
}

FFTstreamListener::~FFTstreamListener() = default;

void FFTHandler::ReceivedSamples(const std::wstring& port, uint32_t nodeID,
                                 const std::shared_ptr<std::vector<Sample>>& samples) {
  FFTState& state = fftState();
  bool stopping = false;
  bool cleared = false;
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    stopping = state.stopsRunning != 0;
    if (!stopping) {
      if (state.channels.empty()) return;
      auto it = state.handlers.find(port);
      if (it == state.handlers.end()) {
        it = state.handlers.emplace(port, std::make_shared<FFTHandler>(state)).first;
      }
      auto [entry, created] = it->second->pending.try_emplace(nodeID);
      std::vector<Sample>& queue = entry->second;
      if (created) queue.reserve(kPendingReserve);
      if (queue.size() > kPendingLimit) {
        // The worker does not keep up: the old samples go, the new batch
        // stays.
        queue.clear();
        cleared = true;
      }
      queue.insert(queue.end(), samples->begin(), samples->end());
    }
  }
  if (stopping) VM_LOG(0, "FFT is in destructing, port=" << port << ", node=" << nodeID);
  if (cleared) VM_LOG(-1, "Clearing FFT buffer");
}

void FFTHandler::RemoveAll() {
  FFTStop();
  FFTState& state = fftState();
  // Batches arriving while the listener is unregistered are dropped.
  const FFTStopRunning running(state);
  std::shared_ptr<FFTstreamListener> listener;
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    listener = std::move(state.listener);
  }
  if (listener) ConnectionHandler::RemoveListener(L"", listener);
}

FFTHandler::FFTHandler(FFTState& s) : state(s) {
  worker = std::thread([this] { ProcessBuffer(); });
}

FFTHandler::~FFTHandler() { Stop(); }

void FFTHandler::ProcessBuffer() {
  std::set<ChannelSpec> channels;
  // The batches of one pass; swapped with the queues, so both keep their
  // capacity from pass to pass.
  std::map<uint32_t, std::vector<Sample>> batches;
  std::unique_lock<std::mutex> lock(state.leaf);
  for (;;) {
    if (stop) return;
    if (state.stopsRunning != 0) {
      lock.unlock();
      VM_LOG(0, "FFT is in destructing");
      lock.lock();
    } else {
      channels = state.channels;
      for (auto& [node, queue] : pending) batches[node].swap(queue);
      // The pass runs without the leaf lock: the wrappers are the worker's,
      // and their own state has the settings mutex.
      lock.unlock();
      for (auto& [node, batch] : batches) {
        for (const Sample& sample : batch) ProcessSample(channels, sample, node);
        batch.clear();
      }
      lock.lock();
    }
    // Stop sets the flag under this lock and then wakes the wait, so the
    // worker never sleeps through a stop.
    if (sleepCondition.wait_for(lock, kPassPeriod, [this] { return stop; })) return;
  }
}

void FFTHandler::ProcessSample(const std::set<ChannelSpec>& channels, const Sample& sample,
                               uint32_t nodeID) {
  for (const ChannelSpec& spec : channels) {
    if (!IsTransformed(spec)) continue;
    std::shared_ptr<FFTwrapper>& wrapper = wrappers[WrapperKey{nodeID, spec}];
    if (!wrapper) {
      wrapper = std::make_shared<FFTwrapper>(this, nodeID, spec,
                                             AsyncThread::GetIOContext(AsyncThread::FFT));
    }
    ChannelSpec plain = spec;
    plain.valueFunction = ValueFunction::None;
    double value = 0.0;
    if (DataGetValue(sample, plain, value)) wrapper->AddSample(value, sample.lostSamples);
  }
}

Spectrum FFTHandler::SetResult(const ChannelSpec& spec, uint32_t nodeID, Spectrum spectrum) {
  std::function<void()> observer;
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    // A stopping handler keeps no more spectra: none arrives after Stop.
    if (stop) return spectrum;
    std::swap(results[spec][nodeID], spectrum);
    observer = state.observer;
  }
  if (observer) observer();
  return spectrum;
}

FFTHandler::SharedResults FFTHandler::ResultsLocked(const ChannelSpec& spec, bool take) {
  const auto it = results.find(spec);
  if (it == results.end()) return {};
  if (!take) return it->second;
  SharedResults taken = std::move(it->second);
  results.erase(it);
  return taken;
}

FFTHandler::NodeResults FFTHandler::Copy(const SharedResults& shared) {
  NodeResults copy;
  for (const auto& [node, spectrum] : shared) copy.emplace(node, *spectrum);
  return copy;
}

FFTHandler::NodeResults FFTHandler::GetResult(const ChannelSpec& spec, bool take) {
  SharedResults found;
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    found = ResultsLocked(spec, take);
  }
  return Copy(found);
}

void FFTHandler::Stop() {
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    stop = true;
  }
  sleepCondition.notify_all();
  if (worker.joinable()) worker.join();
  // The worker is joined: the wrappers are this thread's now.
  std::map<WrapperKey, std::shared_ptr<FFTwrapper>> cancelled;
  cancelled.swap(wrappers);
  std::map<uint32_t, std::vector<Sample>> dropped;
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    dropped.swap(pending);
  }
  // Cancelled without the leaf lock: a running transform holds the settings
  // mutex, which the cancellation takes, while it delivers here.
  for (auto& [key, wrapper] : cancelled) {
    if (wrapper) wrapper->Cancel();
    wrapper.reset();
  }
}

void FFTHandler::SetResultObserver(std::function<void()> observer) {
  FFTState& state = fftState();
  {
    std::lock_guard<std::mutex> lock(state.leaf);
    std::swap(state.observer, observer);
  }
  // The replaced observer is destroyed here, outside the lock.
}

}  // namespace velmora
