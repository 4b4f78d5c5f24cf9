// TransformSample: the automatic sensor-rate update, sending configurations
// and commands, the transmit switch, channel maps and custom channels.

#include <cmath>
#include <limits>

#include "data/NodeValidator.h"
#include "data/TransformSample.h"
#include "data/TransformerTables.h"
#include "data/VelmoraCommands.h"
#include "data/config/AccelConfig.h"
#include "data/config/AccelExtConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/RTCConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"

namespace velmora {

namespace {

std::atomic<bool> autoUpdateSensorSamplingRate{true};

// Custom channels, by node serial number, are the context's
// (TransformerTables), under its leaf lock. Their change count counts every
// change; each cached channel map remembers the count it was built at, so
// every map of every source is rebuilt after a change (a single "changed"
// flag would reach only the first map rebuilt).
std::atomic<uint64_t>& customChanges() { return TransformerTables::customChannelChanges; }

constexpr int32_t kAllChannels = -1;
constexpr int32_t kLastChannel = 255;
constexpr int16_t kMaxElevationMask = 10;
constexpr uint32_t kLoggingType5 = 5;

uint8_t powerMaskLimit(uint32_t gpsType) {
  switch (gpsType) {
    case 0: return 20;
    case 1: return 9;
    default: return 0;
  }
}

// A copy of a fixed-length sampling record with the divider for the new rate,
// added to `update` when the divider changed.
template <class Record>
void updateDivider(VelmoraConfig& update, const Record& stored, uint16_t newRate, uint16_t oldRate,
                   uint32_t maxRate, bool keep) {
  auto copy = std::make_shared<Record>(stored);
  const uint32_t divider =
      TransformSample::newSensorModulo(newRate, oldRate, maxRate, copy->mod, keep);
  if (divider != copy->mod) {
    copy->adoptMod = true;
    copy->mod = divider;
    update.AddConfig(copy);
  }
}

// The axis descriptors of class Axis in the stored block of `type` whose
// divider changes, in a copy of the block; added to `update` when any.
template <class Axis>
void updateAxisDividers(VelmoraConfig& update, const VelmoraConfig& stored, ConfigType type,
                        uint16_t newRate, uint16_t oldRate) {
  const auto block = std::dynamic_pointer_cast<GenericSensorConfig>(stored.GetConfig(type));
  if (!block) {
    return;
  }
  auto copy = std::make_shared<GenericSensorConfig>(*block);
  copy->axisConfigs.clear();
  for (const auto& descriptor : block->axisConfigs) {
    const auto* axis = dynamic_cast<const Axis*>(descriptor.get());
    if (axis == nullptr || axis->GetDescriptorType() != AxisConfigDescriptorType::Configuration) {
      continue;  // capabilities and other classes are left alone
    }
    auto changed = std::make_shared<Axis>(*axis);
    const uint32_t divider = TransformSample::newSensorModulo(
        newRate, oldRate, changed->GetMaxRate(), changed->mod, false);
    if (divider != changed->mod) {
      changed->adoptMod = true;
      changed->mod = divider;
      copy->axisConfigs.push_back(changed);
    }
  }
  if (!copy->axisConfigs.empty()) {
    update.AddConfig(copy);
  }
}

// GPS receivers: the divider (kept at the old rate while below the maximum)
// and the elevation and power masks within their limits. A receiver that does
// not know its type (255) is never sent.
void updateGps(VelmoraConfig& update, const VelmoraConfig& stored, uint16_t newRate,
               uint16_t oldRate) {
  const auto block =
      std::dynamic_pointer_cast<GenericSensorConfig>(stored.GetConfig(ConfigType::OtherAxisConfig));
  if (!block) {
    return;
  }
  auto copy = std::make_shared<GenericSensorConfig>(*block);
  copy->axisConfigs.clear();
  for (const auto& descriptor : block->axisConfigs) {
    const auto* axis = dynamic_cast<const OtherAxisConfig*>(descriptor.get());
    if (axis == nullptr || axis->GetDescriptorType() != AxisConfigDescriptorType::Configuration ||
        axis->GetSensorID() != GPSConfiguration::kSensorID) {
      continue;
    }
    const auto* gps = dynamic_cast<const GPSConfiguration*>(axis->specificSensorSettings.get());
    if (gps == nullptr) {
      continue;
    }
    auto settings = std::make_shared<GPSConfiguration>(*gps);
    bool changed = false;
    const uint32_t divider = TransformSample::newSensorModulo(
        newRate, oldRate, settings->GetMaxRate(), settings->mod, true);
    if (divider != settings->mod) {
      settings->adoptMod = true;
      settings->mod = divider;
      changed = true;
    }
    if (settings->elevationMask > kMaxElevationMask) {
      settings->elevationMask = kMaxElevationMask;
      changed = true;
    }
    const uint8_t limit = powerMaskLimit(settings->gpsType);
    if (settings->powerMask > limit) {
      settings->powerMask = limit;
      changed = true;
    }
    if (changed && settings->gpsType != GPSConfiguration::kUnknownType) {
      auto changedAxis = std::make_shared<OtherAxisConfig>(*axis);
      changedAxis->specificSensorSettings = settings;
      copy->axisConfigs.push_back(changedAxis);
    }
  }
  if (!copy->axisConfigs.empty()) {
    update.AddConfig(copy);
  }
}

}  // namespace

// ---- automatic sensor-rate update ----

void TransformSample::setAutoUpdateSensorSamplingRate(bool enabled) {
  autoUpdateSensorSamplingRate = enabled;
}

bool TransformSample::getAutoUpdateSensorSamplingRate() { return autoUpdateSensorSamplingRate; }

uint32_t TransformSample::newSensorModulo(uint16_t newRate, uint16_t oldRate, uint32_t maxRate,
                                          uint32_t divider, bool keep) {
  if (newRate == 0 || oldRate == 0 || maxRate == 0) {
    return divider;
  }
  const double a = newRate;
  const double c = maxRate;
  const double old = oldRate / static_cast<double>(divider);  // infinite for divider 0
  const double next = divider > 1 ? oldRate / static_cast<double>(divider - 1) : old;
  // A sensor that ran as fast as its maximum allowed follows the new rate up
  // to its maximum; any other keeps its divider.
  double target = (old == c || (old < c && c < next)) ? a : a / divider;
  if (c < target) {
    target = c;
  }
  if (keep && old < c) {
    target = old;
  }
  const double result = std::ceil(a / target);
  if (result >= static_cast<double>(std::numeric_limits<uint32_t>::max())) {
    return std::numeric_limits<uint32_t>::max();
  }
  const auto modulo = static_cast<uint32_t>(result);
  return modulo == 0 ? 1 : modulo;
}

VelmoraConfig TransformSample::updateSensorSamplingRates(uint32_t node, uint16_t oldRate,
                                                         const VelmoraConfig& stored) {
  VelmoraConfig update;
  update.SetIsRequest(false);
  if (!autoUpdateSensorSamplingRate || !stored.HasConfig(ConfigType::GlobalSamplingConfig)) {
    return update;
  }
  const uint16_t newRate = stored.GetGlobalSamplingConfig().freq;
  if (newRate == 0) {
    return update;
  }
  if (stored.HasConfig(ConfigType::AccelConfig)) {
    const AccelConfig& accel = stored.GetAccelConfig();
    updateDivider(update, accel, newRate, oldRate, accel.GetMaxRate(), false);
  }
  if (stored.HasConfig(ConfigType::AccelConfigExt)) {
    const AccelConfigExt& accel = stored.GetAccelConfigExt();
    updateDivider(update, accel, newRate, oldRate, accel.GetMaxRate(), false);
  }
  if (stored.HasConfig(ConfigType::CompassConfig)) {
    const CompassConfig& compass = stored.GetCompassConfig();
    updateDivider(update, compass, newRate, oldRate, compass.GetMaxRate(), false);
  }
  if (stored.HasConfig(ConfigType::GyroConfig)) {
    const GyroConfig& gyro = stored.GetGyroConfig();
    updateDivider(update, gyro, newRate, oldRate, gyro.GetMaxRate(), false);
  }
  if (stored.HasConfig(ConfigType::RTCConfig)) {
    updateDivider(update, stored.GetRTCConfig(), newRate, oldRate, newRate, true);
  }
  updateAxisDividers<SingleAxisConfig>(update, stored, ConfigType::SingleAxisConfig, newRate,
                                       oldRate);
  updateAxisDividers<TripleAxisConfig>(update, stored, ConfigType::TripleAxisConfig, newRate,
                                       oldRate);
  updateGps(update, stored, newRate, oldRate);
  if (stored.HasConfig(ConfigType::LoggingConfig) &&
      deviceInfoLocked(node).SupportsLoggingType5()) {
    auto logging = std::make_shared<LoggingConfig>(stored.GetLoggingConfig());
    if (logging->type != kLoggingType5) {
      logging->type = kLoggingType5;
      update.AddConfig(logging);
    }
  }
  return update;
}

// ---- sending ----

bool TransformSample::sendConfiguration(uint32_t node, const VelmoraConfig& config) {
  return nodeValidator->sendConfiguration(node, config);
}

bool TransformSample::sendCommand(uint32_t node, const VelmoraCommands& commands) {
  return nodeValidator->sendCommand(node, commands);
}

bool TransformSample::isTransmitEnabled(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  const auto it = configs.find(node);
  if (it == configs.end() || !it->second ||
      !it->second->HasConfig(ConfigType::GlobalSamplingConfig)) {
    return false;
  }
  return it->second->GetGlobalSamplingConfig().transmitEnable;
}

void TransformSample::setTransmitEnabled(uint32_t node, bool enabled) {
  VelmoraConfig change;
  change.SetIsRequest(false);
  {
    std::lock_guard<std::mutex> guard(storeLock);
    const auto it = configs.find(node);
    if (it == configs.end() || !it->second ||
        !it->second->HasConfig(ConfigType::GlobalSamplingConfig)) {
      return;
    }
    auto global = std::make_shared<GlobalSamplingConfig>(it->second->GetGlobalSamplingConfig());
    global->transmitEnable = enabled;
    change.AddConfig(global);
  }
  sendConfiguration(node, change);
}

// ---- channel maps and custom channels ----

std::shared_ptr<const ChannelMap> TransformSample::getChannelMap(uint32_t node) {
  std::lock_guard<std::mutex> guard(storeLock);
  return channelMapLocked(node);
}

std::shared_ptr<const ChannelMap> TransformSample::channelMapLocked(uint32_t node) {
  CachedChannelMap& cached = channelMaps[node];
  if (cached.map && !cached.map->empty() && cached.customChanges == customChanges()) {
    return cached.map;
  }
  auto rebuilt = std::make_shared<ChannelMap>();
  const auto stored = configs.find(node);
  if (stored != configs.end() && stored->second) {
    *rebuilt = stored->second->GetChannelMap();
  }
  const uint64_t serialNr = serialNrLocked(node);
  uint64_t changes = 0;
  {
    // The channels and the change count are read together, so a change made
    // meanwhile leaves the map older than the count and it is rebuilt again.
    TransformerTables& tables = TransformerTables::Get();
    std::lock_guard<std::mutex> customGuard(tables.leafLock);
    changes = customChanges();
    if (serialNr != 0) {
      const auto found = tables.customChannels.find(serialNr);
      if (found != tables.customChannels.end()) {
        for (const auto& [number, channel] : found->second) {
          (*rebuilt)[number] = channel;
        }
      }
    }
  }
  cached.map = std::move(rebuilt);
  cached.customChanges = changes;
  return cached.map;
}

void TransformSample::addCustomChannel(uint64_t serialNr, int32_t channel, const Channel& layout) {
  if (serialNr == 0 || channel < 0 || channel > kLastChannel) {
    return;
  }
  TransformerTables& tables = TransformerTables::Get();
  std::lock_guard<std::mutex> guard(tables.leafLock);
  ++customChanges();
  tables.customChannels[serialNr].insert_or_assign(static_cast<uint32_t>(channel), layout);
}

void TransformSample::removeCustomChannel(uint64_t serialNr, int32_t channel) {
  if (serialNr == 0) {
    return;
  }
  TransformerTables& tables = TransformerTables::Get();
  std::lock_guard<std::mutex> guard(tables.leafLock);
  ++customChanges();
  if (channel == kAllChannels) {
    tables.customChannels.erase(serialNr);
  } else if (channel >= 0 && channel <= kLastChannel) {
    tables.customChannels[serialNr].erase(static_cast<uint32_t>(channel));
  }
}

uint32_t TransformSample::lowestCustomModulo(uint64_t serialNr) {
  if (serialNr == 0) {
    return 0;
  }
  TransformerTables& tables = TransformerTables::Get();
  std::lock_guard<std::mutex> guard(tables.leafLock);
  const auto it = tables.customChannels.find(serialNr);
  if (it == tables.customChannels.end()) {
    return 0;
  }
  uint32_t lowest = 0;
  for (const auto& [number, channel] : it->second) {
    // A modulo of 0 counts as 1, as the configuration's lowest modulo does.
    const uint32_t modulo = channel.modulo == 0 ? 1 : channel.modulo;
    if (lowest == 0 || modulo < lowest) {
      lowest = modulo;
    }
  }
  return lowest;
}

uint64_t TransformSample::customChannelChanges() {
  return customChanges().load(std::memory_order_acquire);
}

uint64_t TransformSample::getChangeCount() const {
  // Each count only grows, so their sum moves whenever one of them does.
  return changes_.load() + customChanges().load() + portListChanges();
}

ChannelMap TransformSample::getCustomChannels(uint64_t serialNr) {
  if (serialNr == 0) {
    return ChannelMap();
  }
  TransformerTables& tables = TransformerTables::Get();
  std::lock_guard<std::mutex> guard(tables.leafLock);
  const auto it = tables.customChannels.find(serialNr);
  return it == tables.customChannels.end() ? ChannelMap() : it->second;
}

}  // namespace velmora
