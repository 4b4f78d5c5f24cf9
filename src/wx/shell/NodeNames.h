// How the main window shows the nodes of a port: their names, their order in
// a node choice (gateways first, then by node number) and the gateway that
// stays when a port's nodes are reset. Window-free (wxBase only).
//
// A node is keyed by the node ID its traffic carries and shown by the node
// number of its device information.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "data/DeviceInfo.h"

// "Node 12" / "Gateway 3" (long), "12" / "3 (Gateway)" (short); the node ID
// follows in parentheses when the record has no node number or no identity.
wxString NodeDisplayName(uint32_t node, const velmora::DeviceInfo& info, bool shortForm);

// Where a node goes among the listed ones: before the first listed node that
// is not a gateway when it is one, or that is of its own kind with a node
// number at least its own; otherwise at the end.
size_t NodeChoicePosition(const velmora::DeviceInfo& added,
                          const std::vector<velmora::DeviceInfo>& listed);

// Of a port's nodes in ascending order, the directly attached gateway with
// the highest node ID (routed gateways do not count).
std::optional<uint32_t> DirectGatewayToKeep(
    const std::vector<std::pair<uint32_t, velmora::DeviceInfo>>& nodes);

// A node choice control's items, selection and the node behind each item.
struct NodeChoiceState {
  std::vector<wxString> items;
  int selection = -1;
  std::vector<uint32_t> nodes;
};

// Adds node `node` (>= 0) at its place or renames it by rebuilding the list
// from the choice's own nodes; node -1 relists the port's nodes (from
// `portNodes`); 65535 (broadcast) changes nothing. The node selected before
// stays selected, else the first item. True when the selected node changed.
bool UpdateNodeChoiceState(NodeChoiceState& choice, int64_t node,
                           const std::function<velmora::DeviceInfo(uint32_t)>& info,
                           const std::function<std::vector<uint32_t>()>& portNodes);

// The node behind a node choice's selection; every node (0xffff) when
// nothing valid is selected.
uint32_t ChosenNode(int selection, const std::vector<uint32_t>& nodes);
