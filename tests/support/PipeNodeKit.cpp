/*
 * Brings a simulated gateway and a recording listener into step, so a test knows which answers
 * have already landed before it acts. A test first attaches the gateway and waits for its nodes,
 * then may silence it or stop its set answers. Those waits compare two ledgers: what the gateway's
 * snapshot says it was asked or answered, and what the listener recorded per node on the port. The
 * wait for reached nodes reads the gateway's ledger alone, before and after sending. A failed wait
 * records a test failure and returns false or an empty pointer, so callers must check the result.
 */
#include "support/PipeNodeKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "data/ServiceMessage.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ConnectionKit.h"
#include "support/RecordingListener.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

std::shared_ptr<ExternalConnReader> AttachGateway(const std::wstring& port,
                                                  SimulatedGateway& gateway,
                                                  const RecordingListener& listener,
                                                  const std::vector<uint32_t>& nodes) {
  // The reader comes from the settings of the connection already open on this port; the gateway
  // must be attached to it before the waits below.
  auto reader = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
  if (!reader) {
    ADD_FAILURE() << "the connection has no external reader";
    return nullptr;
  }
  gateway.Attach(reader);
  for (const uint32_t node : nodes) {
    // The predicate searches the recorded events, so a node heard earlier satisfies its wait
    // without a new event.
    const bool known = listener.WaitFor([&](const RecordingListener::Events& events) {
      return std::any_of(events.begin(), events.end(), [&](const RecordingListener::Event& e) {
        return e.kind == RecordingListener::Kind::Decoded && e.port == port && e.node == node &&
               e.configs && !e.configs->empty();
      });
    });
    if (!known) {
      ADD_FAILURE() << "node " << node << " stayed unknown";
      return nullptr;
    }
  }
  return reader;
}

namespace {

bool IsSetEvent(const RecordingListener::Event& e) {
  return e.kind == RecordingListener::Kind::Decoded && e.configs && !e.configs->empty();
}

// These two types must match the ones SilenceGateway counts as requests, or the expected and heard
// totals would never agree.
bool IsIdentityEvent(const RecordingListener::Event& e) {
  return e.kind == RecordingListener::Kind::Service && e.response &&
         e.response->GetGroup() == ServiceGroup::Device &&
         (e.response->GetType() == 2 || e.response->GetType() == 3);
}

// Waits until `listener` has heard on `port`, for each node of `answered`,
// at least that many events that `counts`, then lets the listen thread run
// what is queued: the listener heard the last answer, and the listeners
// after it on the same call have it then.
bool HeardAnswers(const std::wstring& port, const RecordingListener& listener,
                  const std::map<uint32_t, size_t>& answered,
                  bool (*counts)(const RecordingListener::Event&)) {
  const bool heard = listener.WaitFor([&](const RecordingListener::Events& events) {
    // Counted afresh on each call of the predicate, so an event is not added twice when the wait
    // looks again. A node without events reads as 0, which is enough when nothing is owed to it.
    std::map<uint32_t, size_t> counted;
    for (const auto& e : events) {
      if (e.port == port && counts(e)) ++counted[e.node];
    }
    return std::all_of(answered.begin(), answered.end(),
                       [&](const auto& node) { return counted[node.first] >= node.second; });
  });
  if (!heard) {
    ADD_FAILURE() << "answers not heard: " << testing::PrintToString(answered);
    return false;
  }
  DrainIoThread(AsyncThread::Listen);
  return true;
}

}  // namespace

bool SilenceGateway(const std::wstring& port, SimulatedGateway& gateway,
                    const RecordingListener& listener) {
  // An empty state as the starting point makes every answer since the gateway began count, so the
  // listener must not have been cleared in between.
  return SilenceGateway(port, gateway, listener, SimulatedGateway::State{});
}

bool SilenceGateway(const std::wstring& port, SimulatedGateway& gateway,
                    const RecordingListener& listener, const SimulatedGateway::State& since) {
  // Silence comes first, then idleness, then the snapshot: an answer given after the snapshot
  // would be missing from the totals waited for.
  gateway.SetSilent(true);
  if (!gateway.WaitIdle()) {
    ADD_FAILURE() << "the gateway stayed busy";
    return false;
  }
  // One answer per configuration request and per version or serial-number
  // request; the gateway answered nothing else that reaches a window as a set
  // or an identity.
  const auto identities = [](const SimulatedGateway::State& state, uint32_t node, size_t from) {
    size_t count = 0;
    const auto it = state.serviceRequests.find(node);
    if (it == state.serviceRequests.end()) return count;
    // The request list is a history, so skipping the first `from` entries leaves those that came
    // after the earlier snapshot.
    for (size_t i = from; i < it->second.size(); ++i) {
      const auto& [group, type] = it->second[i];
      count += group == ServiceGroup::Device && (type == 2 || type == 3);
    }
    return count;
  };
  const SimulatedGateway::State state = gateway.Snapshot();
  std::map<uint32_t, size_t> answered;
  for (const auto& [node, count] : state.configRequests) {
    const auto before = since.configRequests.find(node);
    // With 5 configuration requests now and 3 at `since`, 2 sets are owed; one version and one
    // serial-number request after it raise the node's total to 4. The subtraction is unsigned, so
    // `since` must be an earlier snapshot of this same gateway.
    answered[node] += count - (before == since.configRequests.end() ? 0 : before->second);
  }
  for (const auto& [node, requests] : state.serviceRequests) {
    const auto before = since.serviceRequests.find(node);
    answered[node] +=
        identities(state, node, before == since.serviceRequests.end() ? 0 : before->second.size());
  }
  return HeardAnswers(port, listener, answered, [](const RecordingListener::Event& e) {
    return IsSetEvent(e) || IsIdentityEvent(e);
  });
}

bool QuietSets(const std::wstring& port, SimulatedGateway& gateway,
               const RecordingListener& listener) {
  gateway.SetSetRequestsUnanswered(true);
  // Once the gateway is idle, every set it will ever have answered is
  // counted: the requests it takes from now on go unanswered.
  if (!gateway.WaitIdle()) {
    ADD_FAILURE() << "the gateway stayed busy";
    return false;
  }
  std::map<uint32_t, size_t> answered;
  // These totals run from the gateway's start, so the listener must still hold its events from
  // then.
  for (const auto& [node, count] : gateway.Snapshot().setsAnswered) answered[node] = count;
  return HeardAnswers(port, listener, answered, IsSetEvent);
}

bool ReachedNodes(const std::wstring& port, SimulatedGateway& gateway,
                  const std::vector<uint32_t>& nodes) {
  const auto asked = [](const SimulatedGateway::State& state, uint32_t node) {
    const auto it = state.serviceRequests.find(node);
    return it == state.serviceRequests.end()
               ? size_t{0}
               : static_cast<size_t>(
                     std::count(it->second.begin(), it->second.end(),
                                std::pair<ServiceGroup, uint8_t>{ServiceGroup::InterfaceList, 0}));
  };
  // Taken before sending, since a request that arrived ahead of the baseline would be counted in
  // it and the strict comparison below would wait in vain.
  const SimulatedGateway::State before = gateway.Snapshot();
  for (const uint32_t node : nodes) {
    if (!SendServiceRequest(
            port, ServiceRequest(ServiceGroup::InterfaceList, 0, ServiceVersion::V1, {}), node)) {
      ADD_FAILURE() << "the request to node " << node << " was not sent";
      return false;
    }
  }
  const bool reached = gateway.WaitFor([&](const SimulatedGateway::State& state) {
    return std::all_of(nodes.begin(), nodes.end(),
                       [&](uint32_t node) { return asked(state, node) > asked(before, node); });
  });
  if (!reached) ADD_FAILURE() << "not every node was reached: " << testing::PrintToString(nodes);
  return reached;
}

VelmoraConfig QuietNodeConfig() {
  VelmoraConfig set = SimulatedGateway::DefaultConfig();
  auto global = std::make_shared<GlobalSamplingConfig>();
  global->transmitEnable = false;
  set.AddConfig(global);
  return set;
}

std::vector<uint8_t> PatternBytes(size_t size, uint8_t seed) {
  std::vector<uint8_t> out(size);
  // The sum wraps at 256. Steps of 7 alone would repeat every 256 bytes; the term that grows every
  // 251 bytes shifts the next round. With seed 1, byte 0 is 1 and byte 256 is 2 (1 + 1792 + 1 =
  // 1794).
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return out;
}

}  // namespace velmora::test
