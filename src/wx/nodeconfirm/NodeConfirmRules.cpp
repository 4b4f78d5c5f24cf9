/*
 * Decides what the confirmation dialog shows and sends without touching a window: an action's
 * label, the nodes a command goes to and each row's starting check.
 */
#include "wx/nodeconfirm/NodeConfirmRules.h"

#include <array>

std::optional<wxString> NodeConfirmActionLabel(int action) {
  static const std::array<const char*, 5> kLabels{
      "Clear sensor configuration",
      "Store sensor configuration",
      "Re-store sensor configuration",
      "Request device status",
      "Power down",
  };
  // Tested while still signed: -1 cast to size_t would become a huge index.
  if (action < 0 || action >= static_cast<int>(kLabels.size())) return std::nullopt;
  return wxString(kLabels[static_cast<size_t>(action)]);
}

std::vector<uint16_t> NodeConfirmTargets(bool broadcast, const std::vector<NodeConfirmRow>& rows) {
  if (broadcast) return {0xffff};
  std::vector<uint16_t> targets;
  for (const auto& [node, checked] : rows) {
    if (checked) targets.push_back(node);
  }
  return targets;
}

void NodeConfirmChecks::Remember(const std::vector<NodeConfirmRow>& rows) {
  // Nodes missing from these rows keep the state they had before.
  for (const auto& [node, checked] : rows) states_[node] = checked;
}

bool NodeConfirmChecks::InitialCheck(uint16_t node) const {
  const auto it = states_.find(node);
  return it == states_.end() || it->second;
}
