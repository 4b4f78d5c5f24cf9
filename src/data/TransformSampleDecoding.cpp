// TransformSample: the node state decoding reads, taken once under the stores'
// lock and kept per thread while none of those stores changes. A message of
// a motion node asked the stores a dozen times (channel map, frame counter,
// timing, route, hardware type, radio version, source name, ...), each time
// under a lock; now it asks for this state once, which costs two atomic reads
// and a probe of a small table while nothing changed (bench_sample_decoding
// BM_DecodeTimeScale).

#include <atomic>
#include <vector>

#include "data/AlwaysInline.h"
#include "data/NodeDecodingState.h"
#include "data/TransformSample.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/OtherAxisConfig.h"

namespace velmora {

namespace {

// The decoding states a thread took, by transformer instance and node: an
// open-addressed table of twice the states it holds, so that a probe ends in
// a step or two, without the division and the node walk of a hashed
// container. A thread decodes the nodes of its own sources; more states than
// this (many sources over the thread's life) start the cache afresh.
struct DecodingStateCache {
  struct Entry {
    uint64_t instance = 0;  // 0: free (transformers count from 1)
    uint32_t node = 0;
    std::shared_ptr<const NodeDecodingState> state;
  };
  static constexpr size_t kMaxStates = 1024;
  static constexpr unsigned kSlotBits = 11;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  static_assert(kSlots >= 2 * kMaxStates);

  // Made with the first state kept: a thread that only asks whether it
  // keeps one (currentDecodingState) makes none.
  std::vector<Entry> entries;
  size_t used = 0;

  // The entry of the key, or the free one where it goes; null before the
  // table is made.
  Entry* Find(uint64_t instance, uint32_t node) {
    if (entries.empty()) return nullptr;
    constexpr uint64_t kMix = 0x9e3779b97f4a7c15ULL;
    size_t at = static_cast<size_t>(((instance * kMix) ^ node) * kMix >> (64 - kSlotBits));
    for (;; at = (at + 1) & (kSlots - 1)) {
      Entry& e = entries[at];
      if (e.instance == 0 || (e.instance == instance && e.node == node)) return &e;
    }
  }

  // A full table starts afresh.
  void Clear() {
    for (Entry& e : entries) e = Entry{};
    used = 0;
  }

  // The thread's table through a plain pointer: reaching a thread-local
  // object with a destructor goes through its guard, each message; the
  // pointer, trivially made and never destroyed, is one thread-local read.
  // Of the initial-exec model: a thread_local of a shared library is
  // otherwise reached through a call (the dynamic model), and one pointer
  // fits the static room a library loaded at run time gets
  // (bench_sample_decoding BM_DecodeTimeScale).
  static DecodingStateCache& Get() {
    if (DecodingStateCache* cache = current) [[likely]] {
      return *cache;
    }
    return Make();
  }

private:
  static inline thread_local DecodingStateCache* current
      __attribute__((tls_model("initial-exec"))) = nullptr;

  // Out of line: once per thread.
  [[gnu::noinline]] static DecodingStateCache& Make() {
    thread_local DecodingStateCache cache;
    current = &cache;
    return cache;
  }
};

// The cached entry of the key when its state was taken at these counts, or
// null: the path of nearly every message, built into it (bench_sample_decoding
// BM_DecodeTimeScale).
VM_ALWAYS_INLINE const DecodingStateCache::Entry* cachedEntry(DecodingStateCache& cache,
                                                              uint64_t instance, uint32_t node,
                                                              uint64_t changes, uint64_t custom) {
  const DecodingStateCache::Entry* entry = cache.Find(instance, node);
  if (entry != nullptr && entry->instance != 0 && entry->state->changes == changes &&
      entry->state->customChanges == custom) [[likely]] {
    return entry;
  }
  return nullptr;
}

// Counts the states taken by every transformer (NodeDecodingState::serial).
std::atomic<uint64_t> statesTaken{0};

// A legacy record's range factor, or empty without the record or when it
// gives none (the scaling member logs that, once, when a sample needs it).
template <typename Get>
std::optional<double> rangeFactor(Get get) {
  try {
    return get();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void TransformSample::decodingStoresChanged() {
  decodingChanges_.fetch_add(1, std::memory_order_acq_rel);
}

std::shared_ptr<const NodeDecodingState> TransformSample::decodingState(uint32_t node) {
  return cachedDecodingState(node);
}

const NodeDecodingState& TransformSample::messageDecodingState(uint32_t node) {
  // The cached state's path of cachedDecodingState, without a call to it.
  const uint64_t changes = decodingChanges_.load(std::memory_order_acquire);
  const uint64_t custom = customChannelChanges();
  if (const DecodingStateCache::Entry* entry =
          cachedEntry(DecodingStateCache::Get(), instance_, node, changes, custom)) [[likely]] {
    return *entry->state;
  }
  return *cachedDecodingState(node);
}

const std::shared_ptr<const NodeDecodingState>& TransformSample::cachedDecodingState(
    uint32_t node) {
  // Both counts are read before the stores: a change made while the state is
  // taken moves them past the state's, and the next message takes it again.
  const uint64_t changes = decodingChanges_.load(std::memory_order_acquire);
  const uint64_t custom = customChannelChanges();
  DecodingStateCache& cache = DecodingStateCache::Get();
  if (const DecodingStateCache::Entry* entry = cachedEntry(cache, instance_, node, changes, custom))
      [[likely]] {
    return entry->state;
  }
  // Taking a new state is out of line, its values passed rather than
  // captured: the cached state's path, once per message, sets up nothing for
  // it (bench_sample_decoding BM_DecodeTimeScale).
  const auto take = [](TransformSample & t, DecodingStateCache & c, uint32_t n, uint64_t seen,
                       uint64_t seenCustom) __attribute__((noinline))
                        ->const std::shared_ptr<const NodeDecodingState>& {
    if (c.entries.empty()) c.entries.resize(DecodingStateCache::kSlots);
    DecodingStateCache::Entry* entry = c.Find(t.instance_, n);
    // Taken before the entry is touched: a failure leaves the table as it was.
    auto state = t.takeDecodingState(n, seen, seenCustom);
    if (entry->instance == 0) {
      if (c.used >= DecodingStateCache::kMaxStates) {
        c.Clear();
        entry = c.Find(t.instance_, n);
      }
      entry->instance = t.instance_;
      entry->node = n;
      ++c.used;
    }
    entry->state = std::move(state);
    return entry->state;
  };
  return take(*this, cache, node, changes, custom);
}

const NodeDecodingState* TransformSample::currentDecodingState(uint32_t node) const {
  const uint64_t changes = decodingChanges_.load(std::memory_order_acquire);
  const uint64_t custom = customChannelChanges();
  const DecodingStateCache::Entry* entry = DecodingStateCache::Get().Find(instance_, node);
  if (entry == nullptr || entry->instance == 0 || entry->state->changes != changes ||
      entry->state->customChanges != custom) {
    return nullptr;
  }
  return entry->state.get();
}

NodeReceiveSlot& TransformSample::slotLocked(uint32_t node) { return receiveSlots[node]; }

const NodeReceiveSlot* TransformSample::findSlotLocked(uint32_t node) const {
  const auto it = receiveSlots.find(node);
  return it == receiveSlots.end() ? nullptr : &it->second;
}

std::shared_ptr<const NodeDecodingState> TransformSample::takeDecodingState(
    uint32_t node, uint64_t changes, uint64_t customChanges) {
  auto state = std::make_shared<NodeDecodingState>();
  state->node = node;
  state->changes = changes;
  state->customChanges = customChanges;
  state->serial = statesTaken.fetch_add(1, std::memory_order_relaxed) + 1;
  state->interpolation = isInterpolationEnabled();
  state->eulerAngles = derivesEulerAngles();
  // One acquisition for every store the state is taken from, the source
  // name with them; the custom channels come after the stores in the lock
  // order.
  std::lock_guard<std::mutex> guard(storeLock);
  state->sourceName = sourceName_;
  state->slot = &slotLocked(node);
  state->channels = channelMapLocked(node);
  state->frameCounter = frameCounter[node];  // an unknown node is recorded as false
  if (const auto it = timingInfo.find(node); it != timingInfo.end() && it->second.valid) {
    state->timing = it->second;
  }
  state->hardware = hardwareIDLocked(node);
  if (const auto it = routed.find(node); it != routed.end()) state->routed = it->second;
  if (const auto it = radioVersion.find(node); it != radioVersion.end()) {
    state->radioVersion = it->second;
  }
  if (const auto it = adcChannels.find(node); it != adcChannels.end()) {
    state->adcNumbering = std::make_shared<const NodeDecodingState::AdcNumbering>(it->second);
  }
  {
    const auto stored = configs.find(node);
    if (stored != configs.end() && stored->second) {
      const VelmoraConfig& config = *stored->second;
      if (config.HasConfig(ConfigType::GlobalSamplingConfig)) {
        const GlobalSamplingConfig& global = config.GetGlobalSamplingConfig();
        state->statusToNextSample = global.transmitEnable && global.globalEnable;
      }
      if (config.HasConfig(ConfigType::AccelConfig)) {
        state->accelRange = rangeFactor([&] { return config.GetAccelConfig().GetRangeFactor(); });
      } else if (config.HasConfig(ConfigType::AccelConfigExt)) {
        state->accelRange =
            rangeFactor([&] { return config.GetAccelConfigExt().GetRangeFactor(); });
      }
      if (config.HasConfig(ConfigType::CompassConfig)) {
        state->compassRange =
            rangeFactor([&] { return config.GetCompassConfig().GetRangeFactor(); });
      }
      if (config.HasConfig(ConfigType::GyroConfig)) {
        state->gyroRange = rangeFactor([&] { return config.GetGyroConfig().GetRangeFactor(); });
      }
      if (config.HasConfig(ConfigType::OtherAxisConfig, GPSConfiguration::kSensorID)) {
        if (const auto* gps = dynamic_cast<const GPSConfiguration*>(
                config.GetOtherAxisConfig(GPSConfiguration::kSensorID)
                    .specificSensorSettings.get())) {
          state->gps = std::make_shared<const GPSConfiguration>(*gps);
        }
      }
    }
  }
  return state;
}

}  // namespace velmora
