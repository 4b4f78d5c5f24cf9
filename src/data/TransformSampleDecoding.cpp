// TransformSample: the node state decoding reads, taken once under the stores'
// lock and kept per thread while none of those stores changes. A message of
// a motion node asked the stores a dozen times (channel map, frame counter,
// timing, route, hardware type, radio version, source name, ...), each time
// under a lock; now it asks for this state once, which costs two atomic reads
// and a look-up while nothing changed.

#include <unordered_map>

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

// The decoding states a thread took, by transformer instance and node. A
// thread decodes the nodes of its own sources; more states than this (many
// sources over the thread's life) start the cache afresh.
struct DecodingStateCache {
  struct Key {
    uint64_t instance = 0;
    uint32_t node = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<uint64_t>()(k.instance * 0x9e3779b97f4a7c15ULL ^ k.node);
    }
  };
  static constexpr size_t kMaxStates = 1024;
  std::unordered_map<Key, std::shared_ptr<const NodeDecodingState>, KeyHash> states;

  static DecodingStateCache& Get() {
    thread_local DecodingStateCache cache;
    return cache;
  }
};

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
  // Both counts are read before the stores: a change made while the state is
  // taken moves them past the state's, and the next message takes it again.
  const uint64_t changes = decodingChanges_.load(std::memory_order_acquire);
  const uint64_t custom = customChannelChanges();
  DecodingStateCache& cache = DecodingStateCache::Get();
  const DecodingStateCache::Key key{instance_, node};
  const auto found = cache.states.find(key);
  if (found != cache.states.end() && found->second->changes == changes &&
      found->second->customChanges == custom) {
    return found->second;
  }
  auto state = takeDecodingState(node, changes, custom);
  if (found != cache.states.end()) {
    found->second = state;
  } else {
    if (cache.states.size() >= DecodingStateCache::kMaxStates) cache.states.clear();
    cache.states.emplace(key, state);
  }
  return state;
}

std::shared_ptr<const NodeDecodingState> TransformSample::takeDecodingState(
    uint32_t node, uint64_t changes, uint64_t customChanges) {
  auto state = std::make_shared<NodeDecodingState>();
  state->node = node;
  state->changes = changes;
  state->customChanges = customChanges;
  state->interpolation = isInterpolationEnabled();
  state->eulerAngles = derivesEulerAngles();
  // One acquisition for every store the state is taken from, the source
  // name with them; the custom channels come after the stores in the lock
  // order.
  std::lock_guard<std::mutex> guard(storeLock);
  state->sourceName = sourceName_;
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
