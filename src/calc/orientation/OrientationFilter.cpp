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
  // thread that kept it (keptOrientationAlgorithm): an entry reset, dropped
  // or marked to expire, orientation switched, settings taken, a hold begun
  // or ended. Written under the mutex; read without it.
  std::atomic<uint64_t> changes{0};
  OrientationSettings current;
  std::function<int64_t()> clock;
};

// Never destroyed: I/O threads decoding their last messages may still look
// engines up while the process runs its exit handlers.
FilterRegistry& filterRegistry() {
  static FilterRegistry* const r = new FilterRegistry;
  return *r;
}

// Lock held.
int64_t now(const FilterRegistry& r) {
  return r.clock ? r.clock() : static_cast<int64_t>(std::time(nullptr));
}

// Lock held.
void changed(FilterRegistry& r) { r.changes.fetch_add(1, std::memory_order_release); }

// What one thread kept of the registry's answers, each for one port and
// node; all of them are asked again once the registry's change count moved.
// A decoding thread asks for the engine of every message it decodes, and a
// conversion pass decodes millions: the registry's lock, its two map
// searches and a reference count each time were a good part of a row.
struct KeptOrientationEngines {
  struct Kept {
    uint32_t node = 0;
    std::wstring port;
    std::shared_ptr<OrientationAlgorithmImpl> engine;  // empty: none given
  };
  uint64_t changes = 0;
  std::vector<Kept> kept;  // sorted by node
};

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

Quaternion OrientationAlgorithmImpl::update(const Sample& sample) {
  std::lock_guard lock(filterRegistry().mutex);
  return updateLocked(sample);
}

void OrientationAlgorithmImpl::updateSamples(std::span<Sample> samples, bool euler) {
  std::lock_guard lock(filterRegistry().mutex);
  for (Sample& sample : samples) {
    if (!sample.hasQuaternion &&
        (sample.hasAccelerometer || sample.hasCompass || sample.hasGyroscope)) {
      sample.SetQuaternionOnly(updateLocked(sample));
      if (euler) sample.UpdateEuler();
    }
  }
}

Quaternion OrientationAlgorithmImpl::updateLocked(const Sample& sample) {
  if (!filter) {
    return Quaternion();
  }
  if (!sample.timeValid || !sample.hasAccelerometer || !std::isfinite(sample.timestamp)) {
    // A time that is not a number would make every later step look
    // non-increasing; such a sample is treated as one without a usable time.
    return filter->getQuaternion();
  }
  const double dt = sample.timestamp - lastTime;
  lastTime = sample.timestamp;
  if (dt <= 0 || (!sample.hasGyroscope && gyroState != kSwitchedOff)) {
    // No step: an accelerometer-only node keeps its orientation.
    return filter->getQuaternion();
  }

  ImuInput in(dt, settings.useCompass && compassState != kSwitchedOff);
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

OrientationAlgorithmImpl* keptOrientationAlgorithm(const std::wstring& port, uint32_t node) {
  thread_local KeptOrientationEngines engines;
  FilterRegistry& r = filterRegistry();
  // Read before any lookup below: a change after it shows at the next call.
  const uint64_t changes = r.changes.load(std::memory_order_acquire);
  if (changes != engines.changes) {
    engines.kept.clear();
    engines.changes = changes;
  }
  // Sorted by node: a source of many nodes finds its own in a few steps.
  auto it = std::lower_bound(
      engines.kept.begin(), engines.kept.end(), node,
      [](const KeptOrientationEngines::Kept& k, uint32_t n) { return k.node < n; });
  for (auto k = it; k != engines.kept.end() && k->node == node; ++k) {
    if (k->port == port) return k->engine.get();
  }
  std::shared_ptr<OrientationAlgorithmImpl> engine = getOrientationAlgorithm(port, node, false);
  OrientationAlgorithmImpl* const given = engine.get();
  engines.kept.insert(it, {node, port, std::move(engine)});
  return given;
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
