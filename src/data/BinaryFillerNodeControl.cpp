// Lost-sample filling: the control of the nodes. Before a node's flash log
// is read, its on-board logging is stopped, its live transmission switched
// off and its flash log file located; many gaps may change the gateway's
// radio slots for the requests. At the end the transmission and the slots
// are put back as they were found.
//
// Every wait is a bounded loop of short sleeps on the job's clock that
// re-reads the transformer's state (kept current by the connection's
// threads as the node's replies arrive); a stop ends a sleep early.

#include <memory>

#include "data/BinaryFiller.h"
#include "data/BinaryFillerThreads.h"
#include "data/FillNodeAccess.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/command/FlashCommands.h"
#include "data/command/LoggingCommands.h"
#include "data/config/RadioConfig.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

constexpr int kPreparation = 1;
constexpr int64_t kStepMs = 100;
constexpr int64_t kCheckMs = 500;
constexpr int64_t kAttemptMs = 2500;
constexpr int64_t kSlotStepMs = 200;
constexpr int64_t kSlotWaitMs = 3500;
constexpr int64_t kListingCheckMs = 1000;
constexpr int64_t kListingAttemptMs = 5000;
constexpr uint32_t kNoGateway = 0xFFFF;

// The transformer of the connection the node is reached through.
std::shared_ptr<TransformSample> transformerOf(BinaryFiller& job, uint32_t node,
                                               std::wstring* port = nullptr) {
  std::wstring name;
  {
    std::lock_guard<std::mutex> lock(job.jobMutex);
    name = job.nodeStates[node].target.port;
  }
  if (port) *port = name;
  return job.access->GetTransformer(name);
}

// One attempt's wait for the node's transmission to reach `wanted`: checks
// at most every 500 ms, and once more when the attempt's 2.5 s are over.
bool awaitTransmit(BinaryFiller& job, TransformSample& t, uint32_t node, bool wanted,
                   const std::atomic<bool>& cancel) {
  const int64_t began = job.NowMs();
  int64_t lastCheck = began;
  while (!cancel.load()) {
    job.SleepFor(kStepMs);
    const int64_t now = job.NowMs();
    const bool over = now - began > kAttemptMs;
    if (now - lastCheck > kCheckMs || over) {
      lastCheck = now;
      if (t.isTransmitEnabled(node) == wanted) return true;
    }
    if (over) return false;
  }
  return false;
}

}  // namespace

void BinaryFiller::DisableTransmit(uint32_t node) {
  const auto t = transformerOf(*this, node);
  if (!t) return;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    if (nodeStates[node].transmitHandled) return;
    nodeStates[node].transmitHandled = true;
  }
  // Asked outside jobMutex: the transformer has locks of its own that
  // the connection's threads hold while they deliver replies.
  const bool on = t->isTransmitEnabled(node);
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    NodeFillState& state = nodeStates[node];
    state.transmitWasOn = state.transmitWasOn || on;
    if (!state.transmitWasOn) return;
  }
  for (int attempt = 0; attempt < 3 && !stopRequested.load(); ++attempt) {
    t->setTransmitEnabled(node, false);
    if (awaitTransmit(*this, *t, node, false, stopRequested)) return;
  }
}

void BinaryFiller::ReEnableTransmit() {
  std::vector<uint32_t> nodes;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    for (const auto& [node, state] : nodeStates) {
      if (state.transmitWasOn) nodes.push_back(node);
    }
  }
  for (const uint32_t node : nodes) {
    auto wake = std::make_shared<ClockWakeup>();
    {
      std::lock_guard<std::mutex> wakes(jobMutex);
      threadWakes[node] = wake;
    }
    fillThreads[node] = std::make_shared<std::thread>([this, node, wake] {
      fill::RunThreadBody(L"Reenable transmit node " + std::to_wstring(node), *wake,
                          [this, node] { EnableTransmit(node); });
    });
  }
  for (auto& [node, thread] : fillThreads) {
    if (thread && thread->joinable()) thread->join();
  }
  fillThreads.clear();
  std::lock_guard<std::mutex> wakes(jobMutex);
  threadWakes.clear();
}

void BinaryFiller::EnableTransmit(uint32_t node) {
  const auto t = transformerOf(*this, node);
  if (!t) return;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0 && abortRequested.load()) return;
    bool sent = false;
    if (!t->isTransmitEnabled(node)) {
      t->setTransmitEnabled(node, true);
      sent = true;
    }
    if (IsRemovingAll()) {
      // Library shutdown: the switch-on goes out once, unchecked.
      if (sent) SleepFor(50);
      return;
    }
    if (awaitTransmit(*this, *t, node, true, abortRequested)) return;
  }
}

void BinaryFiller::ChangeSlots(uint8_t slots, uint8_t& previous, bool wait) {
  const auto t = access->GetTransformer(port);
  if (!t) return;
  uint32_t gateway = kNoGateway;
  for (const uint32_t node : t->getNodeIDs()) {
    if (t->getDeviceInfo(node).IsGateway()) gateway = node;
  }
  const VelmoraConfig stored = t->getConfiguration(gateway);
  if (!stored.HasConfig(ConfigType::RadioConfig)) return;
  auto radio = std::make_shared<RadioConfig>(stored.GetRadioConfig());
  previous = radio->nSlots;
  radio->nSlots = slots;
  VelmoraConfig config;
  config.AddConfig(radio);
  config.SetIsRequest(false);
  Report(0, kPreparation, 0, L"Changing slots to " + std::to_wstring(slots) + L".");
  t->sendConfiguration(gateway, config);
  if (!wait) return;
  const int64_t began = NowMs();
  while (NowMs() - began <= kSlotWaitMs && !abortRequested.load()) SleepFor(kSlotStepMs);
}

void BinaryFiller::StopLogging(uint32_t node) {
  std::wstring target;
  const auto t = transformerOf(*this, node, &target);
  if (!t) return;
  const bool wasLogging = t->isLogging(node);
  const std::wstring name = NameOf(node);
  if (wasLogging) Report(node, kPreparation, 0, L"Stopping logging on Node " + name + L"...");
  for (int attempt = 0; attempt < 5 && t->isLogging(node) && !abortRequested.load(); ++attempt) {
    access->SendCommand(target, VelmoraCommands(std::make_shared<LoggingStopRequest>()), node);
    const int64_t began = NowMs();
    while (t->isLogging(node) && !abortRequested.load() && NowMs() - began <= kAttemptMs) {
      SleepFor(kStepMs);
    }
  }
  if (!wasLogging) return;
  Report(node, kPreparation, 0,
         std::wstring(t->isLogging(node) ? L"Unable to stop logging" : L"Logging stopped") +
             L" on Node " + name + L".");
}

void BinaryFiller::DetermineRemoteFile(uint32_t node) {
  std::wstring target;
  if (!transformerOf(*this, node, &target)) return;
  const std::wstring name = NameOf(node);
  for (int attempt = 0; attempt < 5 && !stopRequested.load(); ++attempt) {
    access->SendCommand(target, VelmoraCommands(std::make_shared<LoggingCloseRequest>()), node);
    SleepFor(kStepMs);
    access->SendCommand(target, VelmoraCommands(std::make_shared<FlashCloseRequest>()), node);
    SleepFor(kStepMs);
    auto listing = std::make_shared<FlashListExRequest>();
    const int64_t twice = 2 * static_cast<int64_t>(GetMaxFlashDiff());
    if (startTime > twice) listing->fromTime = static_cast<uint32_t>(startTime - twice);
    access->SendCommand(target, VelmoraCommands(listing), node);

    int64_t began = NowMs();
    int64_t lastCheck = began;
    uint32_t checks = 0;
    while (!stopRequested.load() && NowMs() - began <= kListingAttemptMs) {
      SleepFor(kStepMs);
      const int64_t now = NowMs();
      if (now - lastCheck <= kListingCheckMs) continue;
      lastCheck = now;
      ++checks;
      bool pending = false;
      if (CheckRemoteFile(node, pending)) return;
      if (pending) {
        // The listing is still arriving: the attempt's clock starts again.
        began = now;
        if (checks % 5 == 0) {
          Report(node, kPreparation, 0, L"Determining remote file for Node " + name + L"...");
        }
      }
    }
  }
}

bool BinaryFiller::CheckRemoteFile(uint32_t node, bool& pending) {
  const auto t = transformerOf(*this, node);
  if (!t) return false;
  const FlashFileItem item =
      t->findFlashLogFile(node, startTime, static_cast<uint32_t>(GetMaxFlashDiff()), pending);
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    nodeStates[node].target.remoteFile = item.filename;
  }
  if (item.filename.empty()) return false;
  Report(node, kPreparation, 0, L"Remote file for Node " + NameOf(node) + L": " + item.filename);
  return true;
}

}  // namespace velmora
