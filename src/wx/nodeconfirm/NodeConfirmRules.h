// The node confirmation dialog's rules that need no window: the label of each
// action, which nodes a confirmed command goes to, and the check states the
// node list remembers across its rebuilds (by node ID alone, so they carry
// over between ports, until a port reports that it is not open).
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The action's label: 0 clear, 1 store, 2 re-store the sensor configuration,
// 3 request the device status, 4 power down; none for any other action.
std::optional<wxString> NodeConfirmActionLabel(int action);

// One row of the node list: its node ID and its box.
using NodeConfirmRow = std::pair<uint16_t, bool>;

// The targets: 0xffff alone for a broadcast, else the checked rows' IDs in
// list order (none when nothing is checked).
std::vector<uint16_t> NodeConfirmTargets(bool broadcast, const std::vector<NodeConfirmRow>& rows);

class NodeConfirmChecks {
public:
  // Keeps every row's state, later rows over earlier ones.
  void Remember(const std::vector<NodeConfirmRow>& rows);
  // How a row of that node starts: as remembered, else checked.
  bool InitialCheck(uint16_t node) const;
  void Forget(uint16_t node) { states_.erase(node); }
  void Clear() { states_.clear(); }
  const std::map<int, bool>& States() const { return states_; }

private:
  std::map<int, bool> states_;
};
