#include "data/NodeValidator.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "data/NodeConnection.h"
#include "data/ServiceMessage.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/command/ServiceCommands.h"
#include "data/config/AxisConfig.h"
#include "data/config/GPSConfigSettings.h"
#include "data/config/OtherAxisConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

using ErrorCode = boost::system::error_code;
using Item = NodeValidator::NodeInfoType;

constexpr double kFirstWaitMs = 500.0;
constexpr double kBroadcastWaitMs = 500.0;
constexpr uint32_t kBroadcasts = 5;
constexpr double kClearWaitMs = 166.0;
constexpr double kGpsSearchWaitMs = 4000.0;
constexpr uint32_t kIdentityRetries = 6;
constexpr double kIdentityWaitLimitMs = 5000.0;
// From this many earlier attempts on, identity requests also go out in
// service version 0, for nodes that do not speak version 1.
constexpr uint32_t kVersion0After = 3;
constexpr double kCommandWaitMs = 500.0;
constexpr double kCommandWaitSteps = 3.0;
constexpr int64_t kClockToleranceSeconds = 30;

constexpr Item kItems[] = {Item::Version,      Item::SerialNr,    Item::SetRTC, Item::GetRTC,
                           Item::LoggingState, Item::FlashStatus, Item::Status};

ConfigType typeAt(uint32_t t) { return static_cast<ConfigType>(t); }

// The request for every configuration type of every sensor.
VelmoraConfig allTypesRequest() {
  VelmoraConfig request;
  request.SetIsRequest(true);
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    request.AddConfig(typeAt(t), -1, AxisConfigDescriptorType::Configuration);
  }
  return request;
}

// Logging commands whose response is waited for: Start, Stop, Open, Close.
bool isWatchedLogging(uint32_t type) {
  return type == LoggingStart || type == LoggingStop || type == LoggingOpen || type == LoggingClose;
}

bool isIdentity(Item item) { return item == Item::Version || item == Item::SerialNr; }

uint32_t itemNumber(Item item) { return static_cast<uint32_t>(item); }

int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The request command of an information item from SetRTC on.
std::shared_ptr<VelmoraCommand> itemCommand(Item item) {
  switch (item) {
    case Item::SetRTC: return std::make_shared<ServiceSetRTCRequest>();  // the current time
    case Item::GetRTC: return std::make_shared<ServiceGetRTCRequest>();
    case Item::LoggingState: return std::make_shared<LoggingStateRequest>();
    case Item::FlashStatus: return std::make_shared<FlashStatusRequest>();
    case Item::Status: return std::make_shared<ServiceStatusRequest>(ServiceStatus);
    default: return nullptr;
  }
}

}  // namespace

// ---- ValidInfo ----

void NodeValidator::ValidInfo::setValid() {
  valid = true;
  pending = false;
  retries = 0;
  timer.reset();
  armed = 0;
}

void NodeValidator::ValidInfo::claim() {
  pending = true;
  ++retries;
}

bool NodeValidator::ValidInfo::timedOut() {
  pending = false;
  return retries < maxRetries;
}

// ---- construction and binding ----

NodeValidator::NodeValidator(const std::wstring& sourceName)
    : name(sourceName), randomEngine(std::random_device{}()) {}

NodeValidator::~NodeValidator() = default;

void NodeValidator::setRandomFactor(std::function<double()> source) {
  std::lock_guard<std::mutex> guard(validatorLock);
  randomSource = std::move(source);
}

std::wstring NodeValidator::quotedName() const { return L"\"" + name + L"\""; }

std::wstring NodeValidator::getName() const {
  std::lock_guard<std::mutex> guard(validatorLock);
  return name;
}

void NodeValidator::Init(std::shared_ptr<NodeConnection> newConnection) {
  std::lock_guard<std::mutex> guard(validatorLock);
  connection = std::move(newConnection);
  if (!connection) {
    VM_LOG(0, "NodeValidator initialized with invalid connection port=" << quotedName());
    return;
  }
  // A link that opens again binds the validator that its disconnect
  // stopped: validation resumes.
  name = connection->GetName();
  stopped = false;
  unsettle(kAllNodes);  // a new binding: every node is looked at afresh
  timerContext = &connection->GetTimerContext();
  broadcast = ValidInfo();  // a new broadcast; the old timer (if any) is cancelled
  if (!connection->WriteConfig(allTypesRequest(), kAllNodes)) {
    VM_LOG(0, "Failed writing configuration to connection=" << quotedName());
  }
  broadcast.pending = true;
  ++broadcast.retries;
  armBroadcast();
}

void NodeValidator::stop() {
  std::lock_guard<std::mutex> guard(validatorLock);
  unsettle(kAllNodes);
  broadcast = ValidInfo();
  if (!heldBack.empty()) {
    VM_LOG(1, "dropping " << heldBack.size()
                          << " configuration sets held back during the broadcast on "
                          << quotedName());
    heldBack.clear();
  }
  stopped = true;
  connection.reset();
}

bool NodeValidator::shouldValidate(uint32_t node) const {
  std::lock_guard<std::mutex> guard(validatorLock);
  return validating(node);
}

bool NodeValidator::validating(uint32_t node) const {
  if (!connection || stopped) {
    return false;
  }
  const auto it = ignored.find(node);
  return it == ignored.end() || !it->second;
}

void NodeValidator::clearNodeInfo(uint32_t node) {
  std::lock_guard<std::mutex> guard(validatorLock);
  unsettle(node);
  if (node == kAllNodes) {
    configs.clear();
    capabilities.clear();
    nodeInfo.clear();
    commandResponses.clear();
    ignored.clear();
  } else {
    configs.erase(node);
    capabilities.erase(node);
    nodeInfo.erase(node);
    commandResponses.erase(node);
    ignored.erase(node);
  }
}

void NodeValidator::ignoreNode(uint32_t node) {
  std::lock_guard<std::mutex> guard(validatorLock);
  ignored[node] = true;
}

// ---- timers ----

void NodeValidator::arm(ValidInfo& info, boost::asio::io_context* context, double delayMs,
                        Expiry onExpiry) {
  if (!info.timer) {
    if (context == nullptr) {
      return;  // never bound: no loop to wait on
    }
    info.timer = std::make_unique<DeadlineTimer>(*context);
  }
  // Setting the expiry cancels a wait still pending; its handler gets the
  // cancellation error.
  info.timer->expires_after(std::chrono::milliseconds(static_cast<int64_t>(delayMs)));
  const uint64_t number = ++armings;
  info.armed = number;
  info.timer->async_wait([number, onExpiry = std::move(onExpiry)](const ErrorCode& error) {
    onExpiry(number, error);
  });
}

template <class F>
NodeValidator::Expiry NodeValidator::guarded(F member) {
  return [weak = weak_from_this(), member = std::move(member)](uint64_t armed,
                                                               const ErrorCode& error) {
    if (const std::shared_ptr<NodeValidator> self = weak.lock()) {
      member(*self, armed, error);
    }
  };
}

double NodeValidator::randomFactor() {
  if (randomSource) {
    return std::clamp(randomSource(), 0.0, 1.0);
  }
  constexpr uint32_t kSteps = 1000000;
  return std::uniform_int_distribution<uint32_t>(0, kSteps)(randomEngine) /
         static_cast<double>(kSteps);
}

void NodeValidator::growTimeout(ValidInfo& info) {
  const double g = 1.0 + randomFactor();
  info.timeout = info.retries == 0 ? g * kFirstWaitMs : g * info.timeout;
}

// ---- start-up broadcast ----

bool NodeValidator::broadcastPending() const { return broadcast.timer && broadcast.pending; }

void NodeValidator::armBroadcast() {
  VM_LOG(0,
         "start BroadcastTimer=" << static_cast<int>(kBroadcastWaitMs) << " on " << quotedName());
  arm(broadcast, timerContext, kBroadcastWaitMs,
      guarded([](NodeValidator& v, uint64_t armed, const ErrorCode& error) {
        v.broadcastTimeout(armed, error);
      }));
}

void NodeValidator::endBroadcast() {
  unsettle(kAllNodes);  // nodes without a set are asked for theirs now
  broadcast.valid = true;
  broadcast.pending = false;
  broadcast.timer.reset();
  broadcast.armed = 0;
  writeHeldBack();
}

void NodeValidator::writeHeldBack() {
  std::vector<HeldBackConfig> sets;
  sets.swap(heldBack);
  for (const HeldBackConfig& set : sets) {
    if (!connection || !connection->WriteConfig(set.config, set.node)) {
      VM_LOG(0, "Failed writing configuration to serial port=" << quotedName());
    }
  }
}

void NodeValidator::broadcastTimeout(uint64_t armed, const ErrorCode& error) {
  if (error) {
    VM_LOG(0, "broadcastTimeout: error=" << error.message());
    return;
  }
  std::lock_guard<std::mutex> guard(validatorLock);
  if (!validating(kAllNodes) || !broadcast.timer || broadcast.armed != armed) {
    return;  // unbound meanwhile, or a new broadcast took over
  }
  if (broadcast.valid || broadcast.retries >= kBroadcasts) {
    unsettle(kAllNodes);  // nodes without a set are asked for theirs now
    broadcast.pending = false;
    broadcast.timer.reset();
    broadcast.armed = 0;
    writeHeldBack();
    return;
  }
  if (!connection->WriteConfig(allTypesRequest(), kAllNodes)) {
    VM_LOG(0, "Failed writing configuration to serial port=" << quotedName());
  }
  armBroadcast();
  ++broadcast.retries;
}

// ---- checks ----

bool NodeValidator::nothingToCheck(uint32_t node) const {
  if (!validating(node)) {
    return true;
  }
  // An untracked node is asked for its set once the start-up broadcast,
  // which asks every node, has ended.
  if (configs.count(node) == 0 && !broadcastPending()) {
    return false;
  }
  const auto items = nodeInfo.find(node);
  return items != nodeInfo.end() &&
         std::all_of(std::begin(kItems), std::end(kItems),
                     [&](Item item) { return items->second.count(item) > 0; });
}

bool NodeValidator::settledNode(uint32_t node) const {
  if (node >= kAllNodes) {
    return false;
  }
  // Acquire: a bit cleared before a node's entries were forgotten is seen
  // by every message handed over after that.
  return (settled[node / 64].load(std::memory_order_acquire) >> (node % 64) & 1U) != 0;
}

void NodeValidator::settle(uint32_t node) {
  // An untracked node waits for the broadcast only while it runs.
  if (node >= kAllNodes || (configs.count(node) == 0 && !broadcastPending())) {
    return;
  }
  const auto items = nodeInfo.find(node);
  if (items == nodeInfo.end() || !std::all_of(std::begin(kItems), std::end(kItems), [&](Item item) {
        return items->second.count(item) > 0;
      })) {
    return;
  }
  settled[node / 64].fetch_or(uint64_t{1} << (node % 64), std::memory_order_release);
}

void NodeValidator::unsettle(uint32_t node) {
  if (node == kAllNodes) {
    for (std::atomic<uint64_t>& word : settled) {
      word.store(0, std::memory_order_release);
    }
  } else if (node < kAllNodes) {
    settled[node / 64].fetch_and(~(uint64_t{1} << (node % 64)), std::memory_order_release);
  }
}

void NodeValidator::checkValidity(uint32_t node) {
  // After every message of a node: once the node is tracked with every item
  // (most messages), its bit says so without the lock.
  if (settledNode(node)) {
    return;
  }
  std::lock_guard<std::mutex> guard(validatorLock);
  if (!nothingToCheck(node)) {
    if (configs.count(node) == 0) {
      checkConfigValidity(node, false);
    }
    for (Item item : kItems) {
      const auto it = nodeInfo.find(node);
      if (it == nodeInfo.end() || it->second.count(item) == 0) {
        checkNodeValidity(node, item);
      }
    }
  }
  settle(node);
}

void NodeValidator::checkConfigValidity(uint32_t node, bool endingBroadcast) {
  if (!validating(node)) {
    return;
  }
  if (endingBroadcast && broadcast.timer) {
    endBroadcast();
  }
  if (broadcastPending()) {
    return;  // the broadcast asks every node for everything meanwhile
  }
  ConfigValidInfo& entry = configs[node];
  if (entry.info.pending || entry.info.retries >= entry.info.maxRetries) {
    return;
  }
  VelmoraConfig request;
  request.SetIsRequest(true);
  bool anyType = false;
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    if (!entry.valid[typeAt(t)]) {
      request.AddConfig(typeAt(t), -1, AxisConfigDescriptorType::Configuration);
      anyType = true;
    }
  }
  growTimeout(entry.info);
  if (!anyType) {
    return;
  }
  if (!connection->WriteConfig(request, node)) {
    // Left unrequested: asked again at the next trigger (a received set, a
    // cleared type).
    VM_LOG(0, "Failed writing configuration to serial port=" << quotedName());
    return;
  }
  entry.info.claim();
  VM_LOG(1, "Config request sent for nodeID=" << node);
  arm(entry.info, timerContext, entry.info.timeout,
      guarded([node](NodeValidator& v, uint64_t armed, const ErrorCode& error) {
        v.configValidTimeout(node, node, armed, error);
      }));
}

void NodeValidator::configValidTimeout(uint32_t node, uint32_t owner, uint64_t armed,
                                       const ErrorCode& error) {
  if (error) {
    VM_LOG(1, "timeout: nodeID=" << node << ", error=" << error.message());
    return;
  }
  std::lock_guard<std::mutex> guard(validatorLock);
  if (!validating(node)) {
    return;
  }
  const auto own = configs.find(owner);
  if (own == configs.end() || own->second.info.armed != armed) {
    return;  // stale
  }
  ConfigValidInfo& entry = configs[node];
  if (!entry.info.timedOut()) {
    VM_LOG(0, "nodeID=" << node << " retries exceeded");
    // Give the missing types up: they count as known from now on.
    for (auto& [type, known] : entry.valid) {
      known = true;
    }
    return;
  }
  checkConfigValidity(node, false);
}

void NodeValidator::ReceivedConfig(uint32_t node, const VelmoraConfig& config) {
  // A GPS receiver that does not know its type yet answers before it has
  // searched: take nothing as known and wait longer for the next answer.
  bool gpsUnknown = false;
  if (config.HasConfig(ConfigType::OtherAxisConfig, GPSConfiguration::kSensorID,
                       AxisConfigDescriptorType::Configuration)) {
    const auto gps = std::dynamic_pointer_cast<GPSConfiguration>(
        config.GetOtherAxisConfig(GPSConfiguration::kSensorID).specificSensorSettings);
    gpsUnknown = gps && gps->gpsType == GPSConfiguration::kUnknownType;
  }
  std::lock_guard<std::mutex> guard(validatorLock);
  for (uint32_t t = 0; t < kConfigTypeCount; ++t) {
    if (!config.HasConfig(typeAt(t), -1, AxisConfigDescriptorType::Configuration)) {
      continue;
    }
    if (gpsUnknown) {
      const auto it = configs.find(node);
      if (it != configs.end() && it->second.info.retries == 1) {
        it->second.info.timeout = kGpsSearchWaitMs;
      }
    } else {
      updateConfigValidInfo(node, typeAt(t));
    }
  }
  for (const auto& [type, sensorID] : AxisConfig::GetConfigsWithCapabilities()) {
    if (config.HasConfig(type, sensorID, AxisConfigDescriptorType::Configuration)) {
      enableCapabilityValidInfo(node, type, sensorID);
    }
    if (config.HasConfig(type, sensorID, AxisConfigDescriptorType::Capability)) {
      updateCapabilityValidInfo(node, type, sensorID);
    }
  }
  checkConfigValidity(node, true);
  checkCapabilityValidity(node);
}

void NodeValidator::updateConfigValidInfo(uint32_t node, ConfigType type) {
  VM_LOG(1, "Updating " << VelmoraConfig::GetName(type) << ", nodeID=" << node);
  ConfigValidInfo& entry = configs[node];
  bool& known = entry.valid[type];
  if (known) {
    // A node answers every request with its whole set: a type it sent
    // before is no progress. The request out stays pending and is repeated
    // by its timer, so a node that lacks some types is not asked again at
    // once after every answer.
    return;
  }
  known = true;
  entry.info.setValid();  // progress: the missing types get a whole budget again
}

void NodeValidator::clearSensorConfig(uint32_t node, ConfigType type, uint32_t extraDelayMs) {
  std::lock_guard<std::mutex> guard(validatorLock);
  for (auto& [key, entry] : configs) {
    if (node != kAllNodes && key != node) {
      continue;
    }
    entry.valid[type] = false;
    entry.info.retries = 0;
    // One timer per node: the types of a set written in one go are asked for
    // again in one request.
    const double delay = (1.0 + randomFactor()) * kClearWaitMs + extraDelayMs;
    arm(entry.info, timerContext, delay,
        guarded([node, owner = key](NodeValidator& v, uint64_t armed, const ErrorCode& error) {
          v.configValidTimeout(node, owner, armed, error);
        }));
    VM_LOG(0, "Clearing " << VelmoraConfig::GetName(type) << ", nodeID=" << node);
  }
}

bool NodeValidator::sendConfiguration(uint32_t node, const VelmoraConfig& config) {
  std::lock_guard<std::mutex> guard(validatorLock);
  if (!connection) {
    return false;
  }
  if (broadcastPending()) {
    // Written when the broadcast ends, in the order the sets came.
    VM_LOG(1, "configuration for nodeID=" << node << " held back until the broadcast on "
                                          << quotedName() << " ends");
    heldBack.push_back({node, config});
    return true;
  }
  return connection->WriteConfig(config, node);
}

// ---- capabilities ----

void NodeValidator::enableCapabilityValidInfo(uint32_t node, ConfigType type, uint8_t sensorID) {
  std::vector<CapabilityValidInfo>& list = capabilities[node];
  const bool known = std::any_of(list.begin(), list.end(), [&](const CapabilityValidInfo& c) {
    return c.configType == type && c.sensorID == sensorID;
  });
  if (!known) {
    VM_LOG(0, "enabling capability " << VelmoraConfig::GetName(type) << ", nodeID=" << node);
    list.push_back(CapabilityValidInfo{type, sensorID, ValidInfo()});
  }
}

void NodeValidator::updateCapabilityValidInfo(uint32_t node, ConfigType type, uint8_t sensorID) {
  VM_LOG(1, "Updating " << VelmoraConfig::GetName(type) << ", nodeID=" << node);
  for (CapabilityValidInfo& c : capabilities[node]) {
    if (c.configType == type && c.sensorID == sensorID) {
      c.info.setValid();
    }
  }
}

void NodeValidator::checkCapabilityValidity(uint32_t node) {
  if (!validating(node)) {
    return;
  }
  if (broadcast.timer) {
    endBroadcast();
  }
  const auto it = capabilities.find(node);
  if (it == capabilities.end()) {
    return;
  }
  // Every capability due in this pass has its wait grown, whether or not
  // its request gets written.
  std::vector<CapabilityValidInfo*> due;
  for (CapabilityValidInfo& c : it->second) {
    if (c.info.valid || c.info.pending || c.info.retries >= c.info.maxRetries) {
      continue;
    }
    growTimeout(c.info);
    due.push_back(&c);
  }
  for (CapabilityValidInfo* c : due) {
    VelmoraConfig request;
    request.SetIsRequest(true);
    request.AddConfig(c->configType, c->sensorID, AxisConfigDescriptorType::Capability);
    if (!connection->WriteConfig(request, node)) {
      // The rest of the pass is left unrequested.
      VM_LOG(0, "Failed writing configuration to serial port=" << quotedName());
      break;
    }
    c->info.claim();
    VM_LOG(1, "Config request sent for config=" << VelmoraConfig::GetName(c->configType)
                                                << " nodeID=" << node);
    arm(c->info, timerContext, c->info.timeout,
        guarded([node, type = c->configType, sensorID = c->sensorID](
                    NodeValidator& v, uint64_t armed, const ErrorCode& error) {
          v.capabilityValidTimeout(node, type, sensorID, armed, error);
        }));
  }
}

void NodeValidator::capabilityValidTimeout(uint32_t node, ConfigType type, uint8_t sensorID,
                                           uint64_t armed, const ErrorCode& error) {
  if (error) {
    VM_LOG(0, VelmoraConfig::GetName(type)
                  << " timeout: nodeID=" << node << ", error=" << error.message());
    return;
  }
  std::lock_guard<std::mutex> guard(validatorLock);
  if (!validating(node)) {
    return;
  }
  const auto it = capabilities.find(node);
  if (it == capabilities.end()) {
    return;
  }
  CapabilityValidInfo* last = nullptr;
  for (CapabilityValidInfo& c : it->second) {
    if (c.configType == type && c.sensorID == sensorID) {
      last = &c;
    }
  }
  if (last == nullptr || last->info.armed != armed) {
    return;  // stale
  }
  if (last->info.timedOut()) {
    checkCapabilityValidity(node);
  } else {
    VM_LOG(2, "nodeID=" << node << " " << VelmoraConfig::GetName(type) << " retries exceeded");
  }
}

// ---- node information ----

bool NodeValidator::writeItemRequest(uint32_t node, NodeInfoType item, uint32_t attempts) {
  if (isIdentity(item)) {
    ServiceRequest request(ServiceGroup::Device, item == Item::Version ? 3 : 2, ServiceVersion::V1,
                           {});
    bool written = connection->WriteServiceRequest(request, node);
    if (written && attempts >= kVersion0After) {
      request.version = ServiceVersion::V0;
      written = connection->WriteServiceRequest(request, node);
    }
    if (!written) {
      VM_LOG(0, "Failed writing ServiceRequest to serial port=" << quotedName());
    }
    return written;
  }
  if (const std::shared_ptr<VelmoraCommand> command = itemCommand(item)) {
    // The first status check only arms the timer: the status is asked for
    // one wait later, when the node has settled.
    const bool written = (item == Item::Status && attempts == 0) ||
                         connection->WriteCommand(VelmoraCommands(command), node);
    if (!written) {
      VM_LOG(0, "Failed writing command to serial port=" << quotedName());
    }
    return written;
  }
  VM_LOG(0, "Unknown type: " << itemNumber(item));
  return false;
}

void NodeValidator::checkNodeValidity(uint32_t node, NodeInfoType item) {
  if (!validating(node)) {
    return;
  }
  auto [it, created] = nodeInfo[node].try_emplace(item);
  ValidInfo& info = it->second;
  if (created && item == Item::GetRTC) {
    // A newly heard node's clock is set, not read.
    info.setValid();
    return;
  }
  if (info.valid || info.pending || info.retries >= info.maxRetries) {
    return;
  }
  const double g = 1.0 + randomFactor();
  if (info.retries == 0) {
    info.timeout = g * kFirstWaitMs;
    if (isIdentity(item)) {
      info.maxRetries = kIdentityRetries;
    }
  } else {
    info.timeout = g * info.timeout;
    if (isIdentity(item)) {
      info.timeout = std::min(info.timeout, kIdentityWaitLimitMs);
    }
  }
  if (!writeItemRequest(node, item, info.retries)) {
    return;  // left unrequested: asked again at the node's next message
  }
  info.claim();
  arm(info, timerContext, info.timeout,
      guarded([node, item](NodeValidator& v, uint64_t armed, const ErrorCode& error) {
        v.nodeValidTimeout(node, item, armed, error);
      }));
}

void NodeValidator::nodeValidTimeout(uint32_t node, NodeInfoType item, uint64_t armed,
                                     const ErrorCode& error) {
  if (error) {
    VM_LOG(1, "nodeID=" << node << ", error=" << error.message());
    return;
  }
  std::lock_guard<std::mutex> guard(validatorLock);
  if (!validating(node)) {
    return;
  }
  const auto n = nodeInfo.find(node);
  if (n == nodeInfo.end()) {
    return;
  }
  const auto it = n->second.find(item);
  if (it == n->second.end() || it->second.armed != armed) {
    return;  // stale
  }
  if (it->second.timedOut()) {
    checkNodeValidity(node, item);
  } else {
    VM_LOG(0, "nodeID=" << node << " retries exceeded");
  }
}

void NodeValidator::updateNodeValidInfo(uint32_t node, NodeInfoType item) {
  nodeInfo[node][item].setValid();
}

void NodeValidator::rearmNodeValidInfo(uint32_t node, NodeInfoType item) {
  ValidInfo& info = nodeInfo[node][item];
  info.valid = false;
  info.retries = 0;
  arm(info, timerContext, info.timeout,
      guarded([node, item](NodeValidator& v, uint64_t armed, const ErrorCode& error) {
        v.nodeValidTimeout(node, item, armed, error);
      }));
}

void NodeValidator::ReceivedServiceResponse(uint32_t node, const ServiceResponse& response) {
  if (response.GetGroup() != ServiceGroup::Device) {
    return;
  }
  std::lock_guard<std::mutex> guard(validatorLock);
  if (response.GetType() == 3) {
    updateNodeValidInfo(node, Item::Version);
  } else if (response.GetType() == 2) {
    updateNodeValidInfo(node, Item::SerialNr);
  }
}

void NodeValidator::ReceivedCommand(uint32_t node, const VelmoraCommands& commands) {
  const std::shared_ptr<VelmoraCommand> command = commands.GetCommand();
  if (!command || !commands.GetIsResponse()) {
    return;
  }
  const uint32_t type = commands.GetType();
  std::lock_guard<std::mutex> guard(validatorLock);
  switch (commands.GetGroup()) {
    case VelmoraCommandGroups::Flash:
      if (type == FlashStatus) {
        updateNodeValidInfo(node, Item::FlashStatus);
      }
      break;
    case VelmoraCommandGroups::Logging:
      if (isWatchedLogging(type)) {
        removeCommandResponseInfo(node, static_cast<uint8_t>(type));
      } else if (type == LoggingState) {
        updateNodeValidInfo(node, Item::LoggingState);
      }
      break;
    case VelmoraCommandGroups::Service:
      if (type == ServiceSetRTC) {
        const auto set = std::dynamic_pointer_cast<ServiceSetRTCResponse>(command);
        if (set && set->result) {
          updateNodeValidInfo(node, Item::SetRTC);
        }
        rearmNodeValidInfo(node, Item::GetRTC);  // read the clock back
      } else if (type == ServiceGetRTC) {
        updateNodeValidInfo(node, Item::GetRTC);
        const auto got = std::dynamic_pointer_cast<ServiceGetRTCResponse>(command);
        if (got &&
            std::llabs(static_cast<int64_t>(got->timestamp) - unixNow()) > kClockToleranceSeconds) {
          rearmNodeValidInfo(node, Item::SetRTC);  // still off: set it again
        }
      } else if (type == ServiceStatus || type == ServiceStatusMeasurementID) {
        const auto status = std::dynamic_pointer_cast<ServiceStatusResponse>(command);
        if (status && status->IsValid()) {
          updateNodeValidInfo(node, Item::Status);
        } else {
          VM_LOG(-1, "invalid ServiceStatusResponse nodeID=" << node
                                                             << ", resp=" << command->ToString());
        }
      }
      break;
    default: break;
  }
}

// ---- watched logging commands ----

bool NodeValidator::sendCommand(uint32_t node, const VelmoraCommands& commands) {
  std::lock_guard<std::mutex> guard(validatorLock);
  return writeCommand(node, commands);
}

bool NodeValidator::writeCommand(uint32_t node, const VelmoraCommands& commands) {
  if (!connection) {
    return false;
  }
  const bool written = connection->WriteCommand(commands, node);
  if (written && commands.GetGroup() == VelmoraCommandGroups::Logging &&
      isWatchedLogging(commands.GetType())) {
    const auto type = static_cast<uint8_t>(commands.GetType());
    CommandResponseInfo& entry = commandResponses[node][type];
    if (entry.info.retries < entry.info.maxRetries) {
      ++entry.info.retries;
      entry.commands = commands;
      entry.info.timeout = (randomFactor() + kCommandWaitSteps) * kCommandWaitMs;
      arm(entry.info, timerContext, entry.info.timeout,
          guarded([node, type](NodeValidator& v, uint64_t armed, const ErrorCode& error) {
            v.commandResponseTimeout(node, type, armed, error);
          }));
    } else {
      // Repeats used up: the watches of every logging command of the node end.
      commandResponses.erase(node);
    }
  }
  return written;
}

void NodeValidator::commandResponseTimeout(uint32_t node, uint8_t type, uint64_t armed,
                                           const ErrorCode& error) {
  if (error) {
    VM_LOG(0, error.message());
    return;
  }
  std::lock_guard<std::mutex> guard(validatorLock);
  if (!validating(node)) {
    return;
  }
  const auto n = commandResponses.find(node);
  if (n == commandResponses.end()) {
    return;
  }
  const auto it = n->second.find(type);
  if (it == n->second.end() || it->second.info.armed != armed) {
    return;  // answered, or stale
  }
  // A copy: the write records the message it wrote in this same entry.
  const VelmoraCommands again = it->second.commands;
  writeCommand(node, again);
}

void NodeValidator::removeCommandResponseInfo(uint32_t node, uint8_t type) {
  const auto n = commandResponses.find(node);
  if (n == commandResponses.end()) {
    return;
  }
  n->second.erase(type);
  if (n->second.empty()) {
    commandResponses.erase(n);
  }
}

}  // namespace velmora
