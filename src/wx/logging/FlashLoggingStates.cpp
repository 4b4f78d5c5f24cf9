/*
 * Remembers, per port and node, the last logging state a reply gave and the row's check mark, in
 * two separate maps. Reply is what writes logging states; the plans and button states read them
 * for the checked nodes. A node without an entry is unknown, which State keeps apart from idle but
 * IsLogging does not, and the start and stop rules differ on exactly that.
 */
#include "wx/logging/FlashLoggingStates.h"

FlashLoggingStates::Report FlashLoggingStates::Reply(const wxString& port, uint32_t node,
                                                     bool success, bool logging, bool stateReply) {
  auto& states = flashStates_[port];
  const auto found = states.find(node);
  const bool known = found != states.end();
  // The earlier state must be read before the new one overwrites it, because the wording of a
  // state reply depends on the change.
  const bool was = known && found->second;
  states[node] = logging;

  Report report;
  if (!stateReply) {
    if (logging) {
      report = success ? Report{2, ": Logging to flash started.", false}
                       : Report{0, ": Error starting logging to flash.", false};
    } else {
      report = success ? Report{2, ": Logging to flash stopped.", true}
                       : Report{0, ": Error stopping logging to flash.", true};
    }
  } else if (!logging) {
    // An idle node cancels its timer either way, but a line appears only if it was known to log
    // before.
    report = {2, was ? ": Logging to flash stopped." : "", true};
  } else if (!known) {
    report = {2, " is logging to flash.", false};
  } else if (!was) {
    report = {2, ": Logging to flash started.", false};
  } else {
    // A repeated logging state changes nothing, so the empty suffix keeps regular state replies
    // from filling the log.
    report = {2, "", false};
  }
  return report;
}

std::optional<bool> FlashLoggingStates::State(const wxString& port, uint32_t node) const {
  const auto states = flashStates_.find(port);
  if (states == flashStates_.end()) return std::nullopt;
  const auto found = states->second.find(node);
  if (found == states->second.end()) return std::nullopt;
  return found->second;
}

bool FlashLoggingStates::IsLogging(const wxString& port, uint32_t node) const {
  return State(port, node).value_or(false);
}

void FlashLoggingStates::ForgetNode(const wxString& port, uint32_t node) {
  flashStates_[port].erase(node);
  checkStates_[port].erase(node);
}

void FlashLoggingStates::ForgetPort(const wxString& port) {
  flashStates_.erase(port);
  checkStates_.erase(port);
}

void FlashLoggingStates::RememberCheck(const wxString& port, uint32_t node, bool checked) {
  checkStates_[port][node] = checked;
}

bool FlashLoggingStates::RememberedCheck(const wxString& port, uint32_t node) const {
  const auto states = checkStates_.find(port);
  if (states == checkStates_.end()) return true;
  const auto found = states->second.find(node);
  return found == states->second.end() || found->second;
}

FlashLoggingStates::StartPlan FlashLoggingStates::PlanStart(
    const wxString& port, const std::vector<uint32_t>& checked,
    const std::function<bool(uint32_t)>& isGateway,
    const std::function<bool(uint32_t)>& hasSensors) const {
  StartPlan plan;
  for (uint32_t node : checked) {
    if (IsLogging(port, node)) {
      plan.alreadyLogging.push_back(node);
      continue;
    }
    plan.start.push_back(node);
    // These nodes are in the start list as well; hasSensors is not asked for a gateway.
    if (!isGateway(node) && !hasSensors(node)) plan.noSensors.push_back(node);
  }
  return plan;
}

std::vector<uint32_t> FlashLoggingStates::PlanStop(const wxString& port,
                                                   const std::vector<uint32_t>& checked) const {
  std::vector<uint32_t> stop;
  for (uint32_t node : checked) {
    // An unknown state is an empty optional, which differs from false, so unknown nodes get the
    // stop too.
    if (State(port, node) != std::optional<bool>(false)) stop.push_back(node);
  }
  return stop;
}

FlashLoggingStates::Buttons FlashLoggingStates::ButtonStates(
    const wxString& port, const std::vector<uint32_t>& checked) const {
  Buttons buttons;
  for (uint32_t node : checked) {
    const bool logging = IsLogging(port, node);
    // An unknown node counts as not logging and enables Start only. A mixed selection enables both
    // buttons, an empty one neither.
    buttons.start = buttons.start || !logging;
    buttons.stop = buttons.stop || logging;
  }
  return buttons;
}

// Two passes keep each group's order: 5, 2, 9 with gateway 2 becomes 2, 5, 9. isGateway is asked
// twice per node and must answer the same both times, or a node is lost or doubled.
std::vector<uint32_t> GatewaysFirst(const std::vector<uint32_t>& nodes,
                                    const std::function<bool(uint32_t)>& isGateway) {
  std::vector<uint32_t> ordered;
  for (uint32_t node : nodes) {
    if (isGateway(node)) ordered.push_back(node);
  }
  for (uint32_t node : nodes) {
    if (!isGateway(node)) ordered.push_back(node);
  }
  return ordered;
}
