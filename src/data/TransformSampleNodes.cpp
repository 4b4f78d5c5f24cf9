// TransformSample: lifecycle, the per-node stores, node identity and link
// kind, flash listings, forgetting, and the timing cache.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "data/NodeConnection.h"
#include "data/NodeValidator.h"
#include "data/PortList.h"
#include "data/TransformListener.h"
#include "data/TransformSample.h"
#include "data/TransformerTables.h"
#include "data/Utils.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/StatusConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

const std::wstring kLogSourcePrefix = L"log:";

// 100-ns ticks of the system clock, the unit of flash listing times.
int64_t systemTicks() {
  return std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
constexpr int64_t kFreshListingTicks = 10000000;  // one second

std::atomic<uint64_t> transformersMade{0};

template <class Map>
auto valueOr(const Map& map, uint32_t node, typename Map::mapped_type fallback) {
  const auto it = map.find(node);
  return it == map.end() ? fallback : it->second;
}

}  // namespace

// ---- lifecycle ----

TransformSample::TransformSample(const std::wstring& sourceName, SourceKind kind)
    : listener(std::make_shared<TransformListener>(this)),
      nodeValidator(std::make_shared<NodeValidator>(sourceName)),
      instance_(++transformersMade),
      sourceKind(kind),
      sourceName_(sourceName) {}

TransformSample::~TransformSample() {
  try {
    stop();
  } catch (const std::exception& e) {
    // A destructor must not throw; the validator's teardown only logs.
    VM_LOG(0, "stopping the transformer failed: " << e);
  }
}

void TransformSample::initNodeValidator(std::shared_ptr<NodeConnection> connection) {
  if (connection) {
    // Asked before the stores are locked: the link's name is its own.
    std::wstring portName = connection->GetName();
    std::lock_guard<std::mutex> guard(storeLock);
    sourceName_ = std::move(portName);
  }
  nodeValidator->Init(std::move(connection));
  decodingStoresChanged();  // the source name
}

void TransformSample::stop() {
  VM_LOG(1, "Stopping transformer");
  nodeValidator->clearNodeInfo(kAllNodes);
  nodeValidator->stop();
}

std::shared_ptr<TransformListener> TransformSample::getListener() const { return listener; }

std::shared_ptr<NodeValidator> TransformSample::getNodeValidator() const { return nodeValidator; }

std::wstring TransformSample::getName() const {
  std::lock_guard<std::mutex> guard(storeLock);
  return sourceName_;
}

void TransformSample::setPortList(std::shared_ptr<const PortList> ports) {
  TransformerTables::SetPortList(std::move(ports));
}

uint64_t TransformSample::portListChanges() { return TransformerTables::portListChanges.load(); }

// ---- configuration store ----

void TransformSample::addConfig(uint32_t node, std::shared_ptr<VelmoraConfig> config) {
  VelmoraConfig update;
  {
    std::lock_guard<std::mutex> guard(storeLock);
    std::shared_ptr<VelmoraConfig>& stored = configs[node];
    if (!stored) {
      stored = std::make_shared<VelmoraConfig>();
    }
    const bool hadRate = stored->HasConfig(ConfigType::GlobalSamplingConfig);
    uint16_t oldRate = hadRate ? stored->GetGlobalSamplingConfig().freq : 0;
    if (config) {
      stored->Merge(*config);
    }
    if (oldRate == 0 && stored->HasConfig(ConfigType::GlobalSamplingConfig)) {
      oldRate = stored->GetGlobalSamplingConfig().freq;  // a first rate counts as unchanged
    }
    channelMaps[node] = CachedChannelMap();
    configFaultsLogged.erase(node);  // a changed configuration is reported again
    update = updateSensorSamplingRates(node, oldRate, *stored);

    const StatusConfig* status =
        stored->HasConfig(ConfigType::StatusConfig) ? &stored->GetStatusConfig() : nullptr;
    const size_t capacity = BatteryState::HistoryCapacity(status);
    std::optional<BatteryState>& battery = slotLocked(node).battery;
    if (!battery) battery.emplace();
    battery->SetHistoryCapacity(capacity);
  }
  decodingStoresChanged();
  ++changes_;
  // Sent with no store locked: the write path may call back into this
  // transformer (the connection's listeners run the validator).
  if (update.HasConfigs()) {
    sendConfiguration(node, update);
  }
}

VelmoraConfig TransformSample::getConfiguration(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  const auto it = configs.find(node);
  if (it == configs.end() || !it->second) {
    return VelmoraConfig();
  }
  return it->second->GetDeepCopy();
}

// ---- node identity ----

void TransformSample::setVersion(uint32_t node, const ServiceResponseGetVersion& version) {
  {
    std::lock_guard<std::mutex> guard(storeLock);
    versions.insert_or_assign(node, version);
    clearCachedInfoLocked(node);
  }
  ++changes_;
}

ServiceResponseGetVersion TransformSample::getVersion(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  return valueOr(versions, node, ServiceResponseGetVersion());
}

void TransformSample::setSerialNr(uint32_t node, const ServiceResponseGetSerialNr& serialNr) {
  {
    std::lock_guard<std::mutex> guard(storeLock);
    serialNumbers.insert_or_assign(node, serialNr);
  }
  decodingStoresChanged();
  ++changes_;
}

ServiceResponseGetSerialNr TransformSample::getSerialNr(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  return valueOr(serialNumbers, node, ServiceResponseGetSerialNr());
}

uint64_t TransformSample::serialNrLocked(uint32_t node) const {
  const auto it = serialNumbers.find(node);
  return it == serialNumbers.end() ? 0 : it->second.serialNr;
}

void TransformSample::setRouted(uint32_t node, bool isRoutedNode) {
  {
    std::lock_guard<std::mutex> guard(storeLock);
    // Every received message tells its route: only a new node or a new
    // route is a change, else each message would make every writer ask
    // for the node's identity again.
    const auto [it, added] = routed.try_emplace(node, isRoutedNode);
    if (!added && it->second == isRoutedNode) return;
    it->second = isRoutedNode;
  }
  decodingStoresChanged();
  ++changes_;
}

bool TransformSample::isRouted(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  return routedLocked(node);
}

bool TransformSample::routedLocked(uint32_t node) const { return valueOr(routed, node, false); }

std::vector<uint32_t> TransformSample::getNodeIDs() const {
  std::vector<uint32_t> nodes;
  {
    std::lock_guard<std::mutex> guard(storeLock);
    for (const auto& [node, config] : configs) {
      nodes.push_back(node);
    }
    for (const auto& [node, version] : versions) {
      if (!version.GetRawData().empty()) {
        nodes.push_back(node);
      }
    }
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

DeviceConnection TransformSample::serialPortKind(const std::wstring& sourceName) const {
  // Asked with no table lock held: a list set by hand may be any PortList.
  const std::shared_ptr<const PortList> ports = TransformerTables::PortListInUse();
  if (!ports) {
    return DeviceConnection::Unknown;
  }
  // The lists are keyed by the names that open the ports; a name that
  // differs only in case (a port name typed by hand on a system whose
  // device names ignore case) still counts.
  const auto listed = [&sourceName](const PortMap& list) {
    if (list.count(sourceName) > 0) return true;
    std::wstring wanted = sourceName;
    utils::toLower(wanted);
    for (const auto& [name, description] : list) {
      std::wstring key = name;
      utils::toLower(key);
      if (key == wanted) return true;
    }
    return false;
  };
  if (listed(ports->ListComPorts(false))) {
    return DeviceConnection::BluetoothSerial;
  }
  if (listed(ports->ListComPorts(true))) {
    return DeviceConnection::Serial;
  }
  return DeviceConnection::Unknown;
}

DeviceInfo TransformSample::getDeviceInfo(uint32_t node) {
  std::lock_guard<std::mutex> guard(storeLock);
  return deviceInfoLocked(node);
}

DeviceInfo TransformSample::deviceInfoLocked(uint32_t node) {
  DeviceConnection kind = valueOr(deviceConnection, node, DeviceConnection::Unknown);
  if (kind == DeviceConnection::Unknown && (routed.count(node) > 0 || versions.count(node) > 0)) {
    // The port lists come after the stores in the lock order.
    if (valueOr(routed, node, false)) {
      kind = DeviceConnection::Routed;
    } else if (sourceKind == SourceKind::Ethernet) {
      kind = DeviceConnection::Ethernet;
    } else if (sourceKind == SourceKind::BluetoothLE) {
      kind = DeviceConnection::BluetoothLE;
    } else if (sourceKind == SourceKind::External) {
      kind = DeviceConnection::External;
    } else {
      // A log's source name says so whatever the kind; a serial port's kind
      // comes from the port lists.
      if (utils::hasPrefix(sourceName_, kLogSourcePrefix)) {
        kind = DeviceConnection::LogFile;
      } else if (sourceKind == SourceKind::Serial) {
        kind = serialPortKind(sourceName_);
      }
    }
    // A 0 counts as not cached: it is derived again next time.
    deviceConnection[node] = kind;
  }
  DeviceInfo info(node, kind, valueOr(versions, node, ServiceResponseGetVersion()),
                  valueOr(serialNumbers, node, ServiceResponseGetSerialNr()));
  if (info.hardwareID == ServiceHardwareTypeID::Unknown && info.serialNr != 0) {
    info.hardwareID = DeviceInfo::ToHardwareID(info.serialNr);
  }
  return info;
}

// ---- per-node flags and stores ----

void TransformSample::setLogging(uint32_t node, bool isLoggingNode) {
  std::lock_guard<std::mutex> guard(storeLock);
  logging[node] = isLoggingNode;
}

bool TransformSample::isLogging(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  return valueOr(logging, node, false);
}

void TransformSample::storeStatusValues(uint32_t node, const StatusMap& values) {
  std::lock_guard<std::mutex> guard(storeLock);
  StatusMap& waiting = statusValues[node];
  for (const auto& [key, value] : values) {
    waiting[key] = value;
  }
  statusWaiting_.store(statusValues.size(), std::memory_order_release);
}

StatusMap TransformSample::takeStatusValues(uint32_t node) {
  // Most messages find nothing waiting for any node. Values stored meanwhile
  // by another thread are as if stored after this message.
  if (statusWaiting_.load(std::memory_order_acquire) == 0) {
    return StatusMap();
  }
  std::lock_guard<std::mutex> guard(storeLock);
  const auto it = statusValues.find(node);
  if (it == statusValues.end()) {
    return StatusMap();
  }
  StatusMap taken = std::move(it->second);
  statusValues.erase(it);
  statusWaiting_.store(statusValues.size(), std::memory_order_release);
  return taken;
}

void TransformSample::setGyroBiasTable(uint32_t node, const std::wstring& table) {
  {
    std::lock_guard<std::mutex> guard(storeLock);
    gyroBiasTable[node] = table;
  }
  ++changes_;
}

std::wstring TransformSample::getGyroBiasTable(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  return valueOr(gyroBiasTable, node, std::wstring());
}

void TransformSample::setFrameCounter(uint32_t node, bool isFrameCounter) {
  std::lock_guard<std::mutex> guard(storeLock);
  bool& stored = frameCounter[node];
  const bool changed = stored != isFrameCounter;
  stored = isFrameCounter;
  if (changed) {
    clearCachedInfoLocked(node);
  }
}

bool TransformSample::hasFrameCounter(uint32_t node) {
  std::lock_guard<std::mutex> guard(storeLock);
  return frameCounter[node];
}

// ---- flash listings ----

void TransformSample::addFlashFiles(uint32_t node, const FlashListExResponse& response) {
  std::lock_guard<std::mutex> guard(storeLock);
  std::map<std::wstring, FlashFileItem>& listing = flashFiles[node];
  for (const FlashFileItem& item : response.flashFile) {
    listing.insert_or_assign(item.filename, item);
  }
  flashFilesTime[node] = systemTicks();
}

void TransformSample::clearFlashFiles(uint32_t node) {
  std::lock_guard<std::mutex> guard(storeLock);
  flashFiles.erase(node);
  flashFilesTime.erase(node);
}

FlashFileItem TransformSample::getFlashFileItem(uint32_t node, const std::wstring& filename) const {
  std::lock_guard<std::mutex> guard(storeLock);
  const auto n = flashFiles.find(node);
  if (n != flashFiles.end()) {
    const auto it = n->second.find(filename);
    if (it != n->second.end()) {
      return it->second;
    }
  }
  return FlashFileItem(filename, 0xFFFFFFFF);
}

FlashFileItem TransformSample::findFlashLogFile(uint32_t node, int64_t time, uint32_t tolerance,
                                                bool& fresh) const {
  fresh = false;
  FlashFileItem found;
  std::lock_guard<std::mutex> guard(storeLock);
  const auto n = flashFiles.find(node);
  if (n != flashFiles.end()) {
    int64_t best = tolerance;
    for (const auto& [filename, item] : n->second) {
      if (!utils::hasSuffix(filename, std::wstring(L".LOG"))) {
        continue;
      }
      const int64_t distance = std::llabs(time - static_cast<int64_t>(item.createTime));
      if (distance < best) {  // ties keep the earlier name
        found = item;
        best = distance;
      }
    }
  }
  const auto listed = flashFilesTime.find(node);
  if (listed != flashFilesTime.end()) {
    fresh = systemTicks() - listed->second < kFreshListingTicks;
  }
  return found;
}

// ---- forgetting ----

void TransformSample::clearNodeIDs(uint32_t node, bool validatorOnly) {
  if (!validatorOnly) {
    // The frame-counter flag and the gyroscope bias text come from the log
    // being read and stay.
    {
      std::lock_guard<std::mutex> guard(storeLock);
      timingInfo.erase(node);
      adcChannels.erase(node);
      radioVersion.erase(node);
      logging.erase(node);
      flashFiles.erase(node);
      flashFilesTime.erase(node);
      configs.erase(node);
      channelMaps.erase(node);
      configFaultsLogged.erase(node);
      versions.erase(node);
      serialNumbers.erase(node);
      deviceConnection.erase(node);
      statusValues.erase(node);
      statusWaiting_.store(statusValues.size(), std::memory_order_release);
      routed.erase(node);
      // Emptied, not erased: decoding states hold the slot's address.
      if (const auto slot = receiveSlots.find(node); slot != receiveSlots.end()) {
        slot->second = NodeReceiveSlot{};
      }
      lastSample.erase(node);
    }
    decodingStoresChanged();
    ++changes_;
  }
  nodeValidator->clearNodeInfo(node);
}

// ---- timing cache and battery state ----

void TransformSample::clearCachedInfo(uint32_t node) {
  std::lock_guard<std::mutex> guard(storeLock);
  clearCachedInfoLocked(node);
}

void TransformSample::clearCachedInfoLocked(uint32_t node) {
  VM_LOG(1, "Clearing timingInfo, nodeID=" << node);
  if (node == kAllNodes) {
    timingInfo.clear();
    adcChannels.clear();
    radioVersion.clear();
  } else {
    timingInfo.erase(node);
    adcChannels.erase(node);
    radioVersion.erase(node);
  }
  decodingStoresChanged();
}

std::optional<TimingInfo> TransformSample::getCachedTimingInfo(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  const auto it = timingInfo.find(node);
  if (it == timingInfo.end()) {
    return std::nullopt;
  }
  return it->second;
}

void TransformSample::storeTimingInfo(uint32_t node, const TimingInfo& info) {
  {
    std::lock_guard<std::mutex> guard(storeLock);
    timingInfo.insert_or_assign(node, info);
  }
  decodingStoresChanged();
}

std::optional<BatteryState> TransformSample::getBatteryState(uint32_t node) const {
  std::lock_guard<std::mutex> guard(storeLock);
  const NodeReceiveSlot* slot = findSlotLocked(node);
  if (slot == nullptr) {
    return std::nullopt;
  }
  return slot->battery;
}

}  // namespace velmora
