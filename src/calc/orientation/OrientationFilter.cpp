#include "calc/orientation/OrientationFilter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

#include "calc/orientation/BiasEstimator.h"
#include "calc/orientation/KalmanFilter.h"
#include "calc/orientation/MadgwickFilter.h"
#include "calc/orientation/ValentiFilter.h"
#include "calc/orientation/VersatileFilter.h"
#include "calc/pdr/PDR_API.h"
#include "data/AlwaysInline.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

constexpr uint8_t kSwitchedOff = 10;
constexpr uint8_t kUnknownState = 255;

using NodeMap = std::map<uint32_t, std::shared_ptr<OrientationAlgorithmImpl>>;

struct FilterRegistry {
  std::mutex mutex;
  std::map<std::wstring, NodeMap> entries;
  // Written under the mutex; read without it first, so that a receiving
  // thread finds orientation switched off without taking the lock once a
  // message.
  std::atomic<bool> enabled{true};
  // Ports held by an OrientationHold, with their number of holds.
  std::map<std::wstring, uint32_t> held;
  // Counts every change that can make an answer of a lookup wrong for a
  // thread that cached it (cachedOrientationAlgorithm): an entry reset, dropped
  // or marked to expire, orientation switched, settings taken, a hold begun
  // or ended. Written under the mutex; read without it.
  std::atomic<uint64_t> changes{0};
  OrientationSettings current;
  std::function<int64_t()> clock;
};

// Never destroyed: I/O threads decoding their last messages may still look
// engines up while the process runs its exit handlers.
// Inlined: every message asks for it twice, its engine and its steps
// (bench_convert BM_Convert/type:2/compressed:0/log:1).
VM_ALWAYS_INLINE FilterRegistry& filterRegistry() {
  static FilterRegistry* const r = new FilterRegistry;
  return *r;
}

// Lock held.
int64_t now(const FilterRegistry& r) {
  return r.clock ? r.clock() : static_cast<int64_t>(std::time(nullptr));
}

// Lock held.
void changed(FilterRegistry& r) { r.changes.fetch_add(1, std::memory_order_release); }

// What one thread cached of the registry's answers, each for one port and
// node; all of them are asked again once the registry's change count moved.
// A decoding thread asks for the engine of every message it decodes, and a
// conversion pass decodes millions: the registry's lock, its two map
// searches and a reference count each time were a good part of a row.
struct OrientationEngineCache {
  struct ByPort {
    uint32_t node = 0;
    std::wstring port;
    std::shared_ptr<OrientationAlgorithmImpl> engine;  // empty: none given
  };
  // An answer cached under the caller's key, which stands for one port and
  // node: found without comparing the port's name, which was most of the
  // cost of a cached answer once a message (bench_convert
  // BM_Convert/type:2/compressed:0/log:1).
  struct Keyed {
    uint64_t key = 0;  // 0: free
    std::shared_ptr<OrientationAlgorithmImpl> engine;
  };
  // An open-addressed table of twice the keys it holds, indexed by the
  // key's low bits (a caller's keys are mostly consecutive numbers); more
  // keys than that (the stale keys of states taken again) start it afresh.
  static constexpr size_t kMaxKeys = 128;
  static constexpr size_t kSlots = 2 * kMaxKeys;
  static_assert((kSlots & (kSlots - 1)) == 0);

  uint64_t changes = 0;
  std::vector<ByPort> byPort;  // sorted by node
  std::vector<Keyed> keyed;    // kSlots once the first key is cached
  size_t keys = 0;

  // The slot of the key, or the free one where it goes; the table is made.
  Keyed& slot(uint64_t key) {
    for (size_t at = key & (kSlots - 1);; at = (at + 1) & (kSlots - 1)) {
      Keyed& k = keyed[at];
      if (k.key == key || k.key == 0) return k;
    }
  }

  // Forgets every answer once the registry's changes moved past `seen`.
  void follow(uint64_t seen) {
    if (seen != changes) restart(seen);
  }

  // Out of line: follow's test is all a message pays while nothing changed.
  [[gnu::noinline]] void restart(uint64_t seen) {
    byPort.clear();
    if (keys != 0) clearKeyed();
    changes = seen;
  }

  void clearKeyed() {
    for (Keyed& k : keyed) k = Keyed{};
    keys = 0;
  }
};

// The thread's table, reached through a plain pointer: a thread_local with a
// destructor costs a second look-up of the thread's storage (its guard) on
// every use, and the table is used once a message. Of the initial-exec
// model: one load off the thread pointer instead of the dynamic model's
// call, and small enough for the static room a library loaded at run time
// gets (bench_convert BM_Convert/type:2/compressed:0/log:1).
thread_local OrientationEngineCache* cacheOfThread __attribute__((tls_model("initial-exec"))) =
    nullptr;

struct OrientationEngineCacheOwner {
  OrientationEngineCache engines;
  OrientationEngineCacheOwner() { cacheOfThread = &engines; }
  ~OrientationEngineCacheOwner() { cacheOfThread = nullptr; }
  OrientationEngineCacheOwner(const OrientationEngineCacheOwner&) = delete;
  OrientationEngineCacheOwner& operator=(const OrientationEngineCacheOwner&) = delete;
};

// Out of line: once per thread.
[[gnu::noinline]] OrientationEngineCache& makeEngineCache() {
  thread_local OrientationEngineCacheOwner owner;
  return owner.engines;
}

OrientationEngineCache& engineCache() {
  OrientationEngineCache* const engines = cacheOfThread;
  return engines != nullptr ? *engines : makeEngineCache();
}

}  // namespace

OrientationAlgorithmImpl::OrientationAlgorithmImpl(const std::wstring& port_, uint32_t nodeID_,
                                                   const OrientationSettings& settings_)
    : port(port_), nodeID(nodeID_), settings(settings_) {
  initImuFilter();
}

void OrientationAlgorithmImpl::initImuFilter() {
  switch (settings.algorithm) {
    case 0: filter = std::make_shared<MadgwickFilter>(settings); break;
    case 1: filter = std::make_shared<ValentiFilter>(settings); break;
    case 2: filter = std::make_shared<KalmanFilter>(settings); break;
    case 3: filter = std::make_shared<VersatileFilter>(settings); break;
    default: VM_LOG(-1, "unsupported orientation algorithm"); break;
  }
  biasEstimator = std::make_shared<BiasEstimator>(settings);
}

// Lock held, with a filter. The checks every sample passes before it steps,
// apart from the step: in the loop of a message's samples, not in a call.
inline bool OrientationAlgorithmImpl::stepsLocked(const Sample& sample, bool gyroSwitchedOff,
                                                  double& dt) {
  if (!sample.timeValid || !sample.hasAccelerometer || !std::isfinite(sample.timestamp)) {
    // A time that is not a number would make every later step look
    // non-increasing; such a sample is treated as one without a usable time.
    return false;
  }
  dt = sample.timestamp - lastTime;
  lastTime = sample.timestamp;
  // No step for dt <= 0, nor for an accelerometer-only node: it keeps its
  // orientation.
  return !(dt <= 0 || (!sample.hasGyroscope && !gyroSwitchedOff));
}

Quaternion OrientationAlgorithmImpl::update(const Sample& sample) {
  std::lock_guard lock(filterRegistry().mutex);
  if (!filter) return Quaternion();
  double dt = 0.0;
  if (!stepsLocked(sample, gyroState == kSwitchedOff, dt)) return filter->getQuaternion();
  return stepLocked(sample, dt, settings.useCompass && compassState != kSwitchedOff);
}

namespace {

// Lock held, with a filter and the node's gyroscope not switched off. The
// loop of updateSamples over the samples from the first on, up to one with
// a gyroscope: none of them steps (an accelerometer-only node keeps its
// orientation), so each with a motion sensor and no orientation takes the
// filter's present one, and the usable time of each with an accelerometer
// becomes the last one, as stepsLocked would leave it. Without a call in the
// loop the orientation stays in registers (bench_convert
// BM_Convert/type:2/compressed:0/log:0). Returns where it stopped.
size_t restingRunLocked(std::span<Sample> samples, ImuFilter& filter, double& lastTime) {
  const size_t end = samples.size();
  size_t at = 0;
  // The orientation is asked for only when a sample takes it.
  for (;; ++at) {
    if (at == end) return end;
    const Sample& sample = samples[at];
    if (sample.hasQuaternion) continue;
    if (sample.hasGyroscope) return at;
    if (sample.hasAccelerometer || sample.hasCompass) break;
  }
  const Quaternion resting = filter.getQuaternion();
  for (; at != end; ++at) {
    Sample& sample = samples[at];
    if (sample.hasQuaternion) continue;
    if (sample.hasGyroscope) break;
    if (sample.hasAccelerometer) {
      if (sample.timeValid && std::isfinite(sample.timestamp)) lastTime = sample.timestamp;
    } else if (!sample.hasCompass) {
      continue;
    }
    sample.quaternion = resting;
    sample.hasQuaternion = true;
  }
  return at;
}

}  // namespace

void OrientationAlgorithmImpl::updateSamples(std::span<Sample> samples, bool euler) {
  std::lock_guard lock(filterRegistry().mutex);
  // Under the lock nothing but the steps below changes the entry: what the
  // filter, the node's sensor states and the settings decide holds for the
  // whole message.
  const bool gyroSwitchedOff = gyroState == kSwitchedOff;
  const bool useCompass = settings.useCompass && compassState != kSwitchedOff;
  ImuFilter* const stepped = filter.get();
  // The leading samples no step reaches, without Euler angles to derive:
  // all of an accelerometer-only node's. Not looked for when the first
  // sample has a gyroscope, as a motion node's samples all have: the loop
  // below takes any sample as it comes.
  size_t from = 0;
  if (stepped != nullptr && !gyroSwitchedOff && !euler && !samples.empty() &&
      !samples.front().hasGyroscope) {
    from = restingRunLocked(samples, *stepped, lastTime);
  }
  // The filter's orientation, asked once between two steps: a sample that
  // does not step (an accelerometer-only node) takes the one before it.
  Quaternion current;
  bool currentKnown = false;
  for (Sample& sample : samples.subspan(from)) {
    if (sample.hasQuaternion ||
        !(sample.hasAccelerometer || sample.hasCompass || sample.hasGyroscope)) {
      continue;
    }
    double dt = 0.0;
    if (stepped == nullptr) {
      sample.quaternion = Quaternion();
    } else if (stepsLocked(sample, gyroSwitchedOff, dt)) {
      sample.quaternion = stepLocked(sample, dt, useCompass);
      currentKnown = false;
    } else {
      if (!currentKnown) {
        current = stepped->getQuaternion();
        currentKnown = true;
      }
      sample.quaternion = current;
    }
    // As SetQuaternionOnly, without a call per sample (bench_convert
    // BM_Convert/type:2/compressed:0/log:1).
    sample.hasQuaternion = true;
    if (euler) sample.UpdateEuler();
  }
}

Quaternion OrientationAlgorithmImpl::stepLocked(const Sample& sample, double dt, bool useCompass) {
  ImuInput in(dt, useCompass);
  in.setAcc(sample.accelerometer.x, sample.accelerometer.y, sample.accelerometer.z);
  if (in.useCompass && sample.hasCompass) {
    in.setMag(sample.compass.x, sample.compass.y, sample.compass.z);
  }

  if (!sample.hasGyroscope) {
    // The gyroscope switched off: each sample levels the orientation.
    bool applied = false;
    return filter->resetOrientation(in, applied);
  }

  in.setGyro(sample.gyroscope.x * kDegToRad, sample.gyroscope.y * kDegToRad,
             sample.gyroscope.z * kDegToRad);
  biasEstimator->update(in);

  if (settings.resetInRest && biasEstimator->isAtRest() && biasEstimator->hasMoved()) {
    bool applied = false;
    const Quaternion q = filter->resetOrientation(in, applied);
    if (applied) {
      biasEstimator->clearMoved();
      return q;
    }
  }

  if (initialised) {
    return filter->update(in);
  }
  const Quaternion q = filter->resetOrientation(in, initialised);
  if (initCountdown-- <= 0) {
    initialised = true;
  }
  return q;
}

void OrientationAlgorithmImpl::setSensorStates(uint8_t accel, uint8_t compass, uint8_t gyro) {
  std::lock_guard lock(filterRegistry().mutex);
  if (accel != kUnknownState) accelState = accel;
  if (compass != kUnknownState) compassState = compass;
  if (gyro != kUnknownState) gyroState = gyro;
}

OrientationSettings OrientationAlgorithmImpl::getSettings() {
  std::lock_guard lock(filterRegistry().mutex);
  return settings;
}

void OrientationAlgorithmImpl::updateSettings(const OrientationSettings& s) {
  std::lock_guard lock(filterRegistry().mutex);
  applySettings(s);
}

void OrientationAlgorithmImpl::applySettings(const OrientationSettings& s) {
  settings = s;
  if (filter) {
    filter->setSettings(settings);
  }
  biasEstimator->updateSettings(settings);
}

void OrientationAlgorithmImpl::updateValentiGains(const ValentiAlgorithmSettings& gains) {
  std::lock_guard lock(filterRegistry().mutex);
  settings.valentiSettings = gains;
  if (auto* valenti = dynamic_cast<ValentiFilter*>(filter.get())) {
    valenti->setGains(gains);
  }
}

bool OrientationAlgorithmImpl::isInitialised() {
  std::lock_guard lock(filterRegistry().mutex);
  return initialised;
}

bool OrientationAlgorithmImpl::hasFilter() {
  std::lock_guard lock(filterRegistry().mutex);
  return filter != nullptr;
}

std::shared_ptr<OrientationAlgorithmImpl> getOrientationAlgorithm(const std::wstring& port,
                                                                  uint32_t node, bool reset) {
  FilterRegistry& r = filterRegistry();
  if (!r.enabled.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard lock(r.mutex);
  if (!r.enabled.load(std::memory_order_relaxed) || port.empty() ||
      (!r.held.empty() && r.held.count(port) != 0)) {
    return nullptr;
  }
  NodeMap& nodes = r.entries[port];
  auto it = nodes.find(node);
  if (it != nodes.end()) {
    const int64_t expiry = it->second->expiry;
    if (reset || (expiry != 0 && expiry < now(r))) {
      nodes.erase(it);
      changed(r);
    } else {
      it->second->expiry = 0;  // revived before it expired: keeps its filter state
      return it->second;
    }
  }
  std::shared_ptr<OrientationAlgorithmImpl> entry(
      new OrientationAlgorithmImpl(port, node, r.current));
  nodes.emplace(node, entry);
  return entry;
}

OrientationAlgorithmImpl* cachedOrientationAlgorithm(const std::wstring& port, uint32_t node) {
  OrientationEngineCache& engines = engineCache();
  // Read before any lookup below: a change after it shows at the next call.
  engines.follow(filterRegistry().changes.load(std::memory_order_acquire));
  // Sorted by node: a source of many nodes finds its own in a few steps.
  auto it = std::lower_bound(
      engines.byPort.begin(), engines.byPort.end(), node,
      [](const OrientationEngineCache::ByPort& k, uint32_t n) { return k.node < n; });
  for (auto k = it; k != engines.byPort.end() && k->node == node; ++k) {
    if (k->port == port) return k->engine.get();
  }
  std::shared_ptr<OrientationAlgorithmImpl> engine = getOrientationAlgorithm(port, node, false);
  OrientationAlgorithmImpl* const given = engine.get();
  engines.byPort.insert(it, {node, port, std::move(engine)});
  return given;
}

namespace {

// A key the thread has not cached since the registry last changed: asked
// for and cached. Out of the line of a cached answer, which then saves and restores
// no more than it uses (bench_convert BM_Convert/type:2/compressed:0/log:1).
[[gnu::noinline]] OrientationAlgorithmImpl* cacheAnswer(OrientationEngineCache& engines,
                                                        uint64_t key, const std::wstring& port,
                                                        uint32_t node) {
  // Asked before the table is touched: a failure leaves it as it was.
  std::shared_ptr<OrientationAlgorithmImpl> engine = getOrientationAlgorithm(port, node, false);
  if (engines.keyed.empty()) engines.keyed.resize(OrientationEngineCache::kSlots);
  if (engines.keys >= OrientationEngineCache::kMaxKeys) engines.clearKeyed();
  OrientationEngineCache::Keyed& k = engines.slot(key);
  k.key = key;
  k.engine = std::move(engine);
  ++engines.keys;
  return k.engine.get();
}

}  // namespace

OrientationAlgorithmImpl* cachedOrientationAlgorithm(uint64_t key, const std::wstring& port,
                                                     uint32_t node) {
  FilterRegistry& r = filterRegistry();
  // Switched off, every lookup gives none: the table is not searched.
  if (!r.enabled.load(std::memory_order_acquire)) return nullptr;
  if (key == 0) return cachedOrientationAlgorithm(port, node);
  OrientationEngineCache& engines = engineCache();
  // Read before any lookup below: a change after it shows at the next call.
  engines.follow(r.changes.load(std::memory_order_acquire));
  if (!engines.keyed.empty()) {
    const OrientationEngineCache::Keyed& k = engines.slot(key);
    if (k.key == key) return k.engine.get();
  }
  return cacheAnswer(engines, key, port, node);
}

void removeOrientationAlgorithms(const std::wstring& port) {
  FilterRegistry& r = filterRegistry();
  std::lock_guard lock(r.mutex);
  changed(r);
  if (port.empty()) {
    r.entries.clear();
    return;
  }
  auto it = r.entries.find(port);
  if (it == r.entries.end()) {
    return;
  }
  // The dead-reckoning lock is the inner one; it is never held while the
  // registry is called.
  const uint32_t preserve = pdr::GetSettings(port, 0).preserveInterval;
  if (pdr::IsEnabled() && preserve != 0) {
    const int64_t expiry = now(r) + preserve;
    for (auto& [node, entry] : it->second) {
      entry->expiry = expiry;
    }
  } else {
    r.entries.erase(it);
  }
}

bool isOrientationEnabled() { return filterRegistry().enabled.load(std::memory_order_acquire); }

void enableOrientation(bool enable) {
  FilterRegistry& r = filterRegistry();
  std::lock_guard lock(r.mutex);
  r.enabled.store(enable, std::memory_order_release);
  changed(r);
  if (!enable) {
    r.entries.clear();
  }
}

void updateOrientationSettings(const OrientationSettings& settings) {
  FilterRegistry& r = filterRegistry();
  std::lock_guard lock(r.mutex);
  const uint32_t previous = r.current.algorithm;
  r.current = settings;
  changed(r);
  if (previous == r.current.algorithm) {
    for (auto& [port, nodes] : r.entries) {
      for (auto& [node, entry] : nodes) {
        entry->applySettings(r.current);
      }
    }
  } else {
    r.entries.clear();
  }
}

OrientationHold::OrientationHold(std::wstring port) : port_(std::move(port)) {
  FilterRegistry& r = filterRegistry();
  std::lock_guard lock(r.mutex);
  ++r.held[port_];
  changed(r);
}

OrientationHold::~OrientationHold() {
  FilterRegistry& r = filterRegistry();
  std::lock_guard lock(r.mutex);
  const auto it = r.held.find(port_);
  if (it != r.held.end() && --it->second == 0) {
    r.held.erase(it);
    changed(r);
  }
}

int64_t orientationClockNow() {
  std::lock_guard lock(filterRegistry().mutex);
  return now(filterRegistry());
}

void setOrientationClock(std::function<int64_t()> secondsSince1970) {
  std::lock_guard lock(filterRegistry().mutex);
  filterRegistry().clock = std::move(secondsSince1970);
}

void OrientationUpdate(const std::wstring& port, uint32_t node) {
  getOrientationAlgorithm(port, node, true);
}

void OrientationRemove(const std::wstring& port) { removeOrientationAlgorithms(port); }

bool OrientationIsEnabled() { return isOrientationEnabled(); }

void OrientationEnable(bool enable) { enableOrientation(enable); }

void OrientationUpdateSettings(const OrientationSettings& settings) {
  updateOrientationSettings(settings);
}

}  // namespace velmora
