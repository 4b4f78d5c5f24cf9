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
// loops.
struct FFTState {
  FFTState() : listener(std::make_shared<FFTstreamListener>()) {}

  std::mutex interfaceMutex;
  std::set<ChannelSpec> channels;                                // interfaceMutex
  std::shared_ptr<FFTstreamListener> listener;                   // interfaceMutex
  std::map<std::wstring, std::shared_ptr<FFTHandler>> handlers;  // interfaceMutex
  // FFTStop and RemoveAll calls running: batches and passes meanwhile are
  // dropped, so no handler is made or fed while the old ones are stopped.
  unsigned stopsRunning = 0;       // interfaceMutex
  std::function<void()> observer;  // interfaceMutex
};

Context::Part<FFTState> MakeFFTState() {
  return {new FFTState, [](FFTState* state) { delete state; }};
}

namespace {

FFTState& fftState() { return Context::Current().Spectra(); }

bool IsTransformed(const ChannelSpec& spec) {
  return spec.valueType != ValueType::Disabled && spec.valueFunction == ValueFunction::FFT;
}

}  // namespace

void FFTInit(uint32_t sizeExponent, uint32_t interval, FFTWindowFunction window, bool removeMean) {
  FFTState& state = fftState();
  std::shared_ptr<FFTstreamListener> listener;
  {
    std::lock_guard<std::mutex> lock(state.interfaceMutex);
    FFTSettings settings;
    settings.sizeExponent = sizeExponent;
    settings.interval = interval;
    settings.window = window;
    settings.removeMean = removeMean;
    SetFFTSettings(settings);
    listener = state.listener;
  }
  // Registered outside the interface mutex: the registration waits for the
  // connections' listener locks, under which their samples arrive here and
  // wait for the interface mutex.
  if (listener) ConnectionHandler::AddListener(L"", listener);
}

void FFTStart(const ChannelSpec& spec) {
  FFTState& state = fftState();
  std::lock_guard<std::mutex> lock(state.interfaceMutex);
  state.channels.insert(spec);
}

namespace {

// Counts one stop running for as long as it lives.
class FFTStopRunning {
public:
  explicit FFTStopRunning(FFTState& s) : state(s) {
    std::lock_guard<std::mutex> lock(state.interfaceMutex);
    ++state.stopsRunning;
  }
  ~FFTStopRunning() {
    std::lock_guard<std::mutex> lock(state.interfaceMutex);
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
    std::lock_guard<std::mutex> lock(state.interfaceMutex);
    state.channels.clear();
    stopping.swap(state.handlers);
  }
  // Stopped outside the interface mutex: a worker's pass in progress takes
  // it, and a transform still delivering holds its wrapper until it is done.
  for (auto& [port, handler] : stopping) handler->Stop();
  stopping.clear();
}

std::shared_ptr<StreamListener> FFTGetListener() {
  FFTState& state = fftState();
  std::lock_guard<std::mutex> lock(state.interfaceMutex);
  return state.listener;
}

const std::map<uint32_t, std::vector<double>> FFTGet(const std::wstring& port,
                                                     const ChannelSpec& spec, bool take) {
  FFTState& state = fftState();
  std::lock_guard<std::mutex> lock(state.interfaceMutex);
  const auto it = state.handlers.find(port);
  if (it == state.handlers.end()) return {};
  return it->second->GetResult(spec, take);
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
  std::lock_guard<std::mutex> lock(state.interfaceMutex);
  if (state.stopsRunning != 0) {
    VM_LOG(0, "FFT is in destructing, port=" << port << ", node=" << nodeID);
    return;
  }
  if (state.channels.empty()) return;
  auto it = state.handlers.find(port);
  if (it == state.handlers.end()) {
    it = state.handlers.emplace(port, std::make_shared<FFTHandler>()).first;
  }
  FFTHandler& handler = *it->second;
  std::lock_guard<std::mutex> handlerLock(handler.handlerMutex);
  auto [entry, created] = handler.pending.try_emplace(nodeID);
  std::vector<Sample>& queue = entry->second;
  if (created) queue.reserve(kPendingReserve);
  if (queue.size() > kPendingLimit) {
    // The worker does not keep up: the old samples go, the new batch stays.
    queue.clear();
    VM_LOG(-1, "Clearing FFT buffer");
  }
  queue.insert(queue.end(), samples->begin(), samples->end());
}

void FFTHandler::RemoveAll() {
  FFTStop();
  FFTState& state = fftState();
  // Batches arriving while the listener is unregistered are dropped.
  const FFTStopRunning running(state);
  std::shared_ptr<FFTstreamListener> listener;
  {
    std::lock_guard<std::mutex> lock(state.interfaceMutex);
    listener = std::move(state.listener);
  }
  if (listener) ConnectionHandler::RemoveListener(L"", listener);
}

FFTHandler::FFTHandler() {
  worker = std::thread([this] { ProcessBuffer(); });
}

FFTHandler::~FFTHandler() { Stop(); }

void FFTHandler::ProcessBuffer() {
  FFTState& state = fftState();
  std::set<ChannelSpec> channels;
  for (;;) {
    bool pass = false;
    {
      std::lock_guard<std::mutex> lock(state.interfaceMutex);
      if (state.stopsRunning != 0) {
        VM_LOG(0, "FFT is in destructing");
      } else {
        // A copy for the pass, so the pass holds its handler's mutex alone.
        channels = state.channels;
        pass = true;
      }
    }
    std::unique_lock<std::mutex> lock(handlerMutex);
    if (stop) return;
    if (pass) {
      for (auto& [node, queue] : pending) {
        for (const Sample& sample : queue) ProcessSample(channels, sample, node);
        queue.clear();
      }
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

void FFTHandler::SetResult(const ChannelSpec& spec, uint32_t nodeID,
                           const std::vector<double>& spectrum) {
  {
    std::lock_guard<std::mutex> lock(handlerMutex);
    results[spec][nodeID] = spectrum;
  }
  FFTState& state = fftState();
  std::function<void()> observer;
  {
    std::lock_guard<std::mutex> lock(state.interfaceMutex);
    observer = state.observer;
  }
  if (observer) observer();
}

FFTHandler::NodeResults FFTHandler::GetResult(const ChannelSpec& spec, bool take) {
  std::lock_guard<std::mutex> lock(handlerMutex);
  const auto it = results.find(spec);
  if (it == results.end()) return {};
  if (!take) return it->second;
  NodeResults taken = std::move(it->second);
  results.erase(it);
  return taken;
}

void FFTHandler::Stop() {
  {
    std::lock_guard<std::mutex> lock(handlerMutex);
    stop = true;
  }
  sleepCondition.notify_all();
  if (worker.joinable()) worker.join();
  std::map<WrapperKey, std::shared_ptr<FFTwrapper>> cancelled;
  {
    std::lock_guard<std::mutex> lock(handlerMutex);
    cancelled.swap(wrappers);
    for (auto& [node, queue] : pending) queue.clear();
  }
  // Cancelled without the handler mutex: a running transform holds its
  // wrapper's mutex while it delivers here.
  for (auto& [key, wrapper] : cancelled) {
    if (wrapper) wrapper->Cancel();
    wrapper.reset();
  }
}

void FFTHandler::SetResultObserver(std::function<void()> observer) {
  FFTState& state = fftState();
  {
    std::lock_guard<std::mutex> lock(state.interfaceMutex);
    std::swap(state.observer, observer);
  }
  // The replaced observer is destroyed here, outside the lock.
}

}  // namespace velmora
