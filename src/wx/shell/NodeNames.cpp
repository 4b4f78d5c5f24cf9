/*
 * Names nodes and keeps a node choice's items, nodes and selection in step. UpdateNodeChoiceState
 * either inserts one node or rebuilds the list; both ways go through InsertNodeChoiceItem, which
 * takes its index from NodeChoicePosition. An item and its node share one index, so both vectors
 * change together, and ChosenNode relies on that to turn a selection back into a node ID.
 */
#include "wx/shell/NodeNames.h"

#include <algorithm>

namespace {

constexpr int64_t kBroadcastNode = 0xFFFF;

// The index is worked out from the nodes and used on the items too, so the items must be at least
// as many as the nodes. Each insertion asks `info` again for every listed node.
void InsertNodeChoiceItem(NodeChoiceState& choice, uint32_t node,
                          const std::function<velmora::DeviceInfo(uint32_t)>& info) {
  const velmora::DeviceInfo record = info(node);
  std::vector<velmora::DeviceInfo> listed;
  listed.reserve(choice.nodes.size());
  for (uint32_t other : choice.nodes) listed.push_back(info(other));
  const auto at = static_cast<std::ptrdiff_t>(NodeChoicePosition(record, listed));
  choice.items.insert(choice.items.begin() + at, NodeDisplayName(node, record, true));
  choice.nodes.insert(choice.nodes.begin() + at, node);
  // An insertion at or before the selected item moves it down.
  if (choice.selection >= 0 && at <= choice.selection) ++choice.selection;
}

}  // namespace

wxString NodeDisplayName(uint32_t node, const velmora::DeviceInfo& info, bool shortForm) {
  const uint32_t number = info.GetNodeID();
  const bool gateway = info.IsGateway();
  // A record with number 0 for node 7 shows as "Node 0 (7)", or "0 (7)" in short form, so nodes
  // without an identity stay distinguishable.
  const bool anonymous =
      number == 0 || (info.serialNr == 0 && info.hardwareID == velmora::ServiceHardwareTypeID{});
  const wxString suffix = anonymous ? wxString::Format(" (%u)", node) : wxString();
  if (shortForm) return wxString::Format("%u%s%s", number, suffix, gateway ? " (Gateway)" : "");
  return wxString::Format("%s %u%s", gateway ? "Gateway" : "Node", number, suffix);
}

size_t NodeChoicePosition(const velmora::DeviceInfo& added,
                          const std::vector<velmora::DeviceInfo>& listed) {
  const bool gateway = added.IsGateway();
  // With gateway 3 and nodes 5 and 9 listed, node 7 passes the gateway and 5 and gets index 2;
  // gateway 4 stops at node 5, index 1.
  for (size_t i = 0; i < listed.size(); ++i) {
    const bool listedGateway = listed[i].IsGateway();
    if (gateway && !listedGateway) return i;
    if (gateway == listedGateway && listed[i].GetNodeID() >= added.GetNodeID()) return i;
  }
  return listed.size();
}

std::optional<uint32_t> DirectGatewayToKeep(
    const std::vector<std::pair<uint32_t, velmora::DeviceInfo>>& nodes) {
  // Each match overwrites the one before, so the result is the highest node ID only while the
  // input is in ascending order.
  std::optional<uint32_t> kept;
  for (const auto& [node, info] : nodes) {
    if (info.IsGateway() && info.GetConnectionType() != velmora::DeviceConnection::Routed)
      kept = node;
  }
  return kept;
}

bool UpdateNodeChoiceState(NodeChoiceState& choice, int64_t node,
                           const std::function<velmora::DeviceInfo(uint32_t)>& info,
                           const std::function<std::vector<uint32_t>()>& portNodes) {
  if (node == kBroadcastNode) return false;
  const bool validSelection =
      choice.selection >= 0 && static_cast<size_t>(choice.selection) < choice.nodes.size();
  // The node ID is remembered rather than the index, because inserting and rebuilding move items.
  // The 64-bit type keeps -1 apart from all 32-bit node IDs.
  const int64_t previous =
      validSelection ? choice.nodes[static_cast<size_t>(choice.selection)] : -1;

  bool rebuild = node < 0;
  if (node >= 0) {
    const auto id = static_cast<uint32_t>(node);
    const auto it = std::find(choice.nodes.begin(), choice.nodes.end(), id);
    if (it == choice.nodes.end()) {
      InsertNodeChoiceItem(choice, id, info);
    } else {
      const size_t at = static_cast<size_t>(it - choice.nodes.begin());
      // A changed name can mean a changed number or kind and so another position, which is why the
      // list is rebuilt instead of replacing the text.
      rebuild =
          at >= choice.items.size() || choice.items[at] != NodeDisplayName(id, info(id), true);
    }
  }
  if (rebuild) {
    // The list is copied before the clearing below, which would otherwise empty its own source.
    const std::vector<uint32_t> list = node == -1 ? portNodes() : choice.nodes;
    choice.items.clear();
    choice.nodes.clear();
    choice.selection = -1;
    for (uint32_t listed : list) InsertNodeChoiceItem(choice, listed, info);
  }

  const auto kept = std::find(choice.nodes.begin(), choice.nodes.end(), previous);
  if (previous >= 0 && kept != choice.nodes.end()) {
    choice.selection = static_cast<int>(kept - choice.nodes.begin());
  }
  if (choice.selection < 0 && !choice.items.empty()) choice.selection = 0;
  const int64_t now =
      choice.selection >= 0 ? choice.nodes[static_cast<size_t>(choice.selection)] : -1;
  // Node IDs are compared, so a selected node that only moved to another row does not count as a
  // change.
  return now != previous;
}

uint32_t ChosenNode(int selection, const std::vector<uint32_t>& nodes) {
  if (selection < 0 || static_cast<size_t>(selection) >= nodes.size())
    return static_cast<uint32_t>(kBroadcastNode);
  return nodes[static_cast<size_t>(selection)];
}
