// The main window's nodes: per port the nodes seen, their device information,
// names and colours, the node choices of the dialogs and what a node change
// tells them; and the handlers the library event bridge calls.
#include <wx/ctrlsub.h>

#include <algorithm>

#include "data/ServiceMessage.h"
#include "dll/DebugLog.h"
#include "dll/Velmora.h"
#include "wx/AboutDialog.h"
#include "wx/DialogEvents.h"
#include "wx/GuiListener.h"
#include "wx/ReplayDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/shell/NodeNames.h"

// A miss in the cache fetches the record once through RefreshDeviceInfo and looks again, because
// that call returns nothing and may store nothing. An empty port, or a node still not found,
// yields a default record.
velmora::DeviceInfo VelmoraStudio::GetDeviceInfo(const wxString& port, uint32_t node) {
  if (port.empty()) return {};
  const std::wstring name = port.ToStdWstring();
  if (!deviceInfo_.Find(name, node)) RefreshDeviceInfo(port, node);
  const velmora::DeviceInfo* cached = deviceInfo_.Find(name, node);
  return cached ? *cached : velmora::DeviceInfo();
}

void VelmoraStudio::RefreshDeviceInfo(const wxString& port, uint32_t node) {
  if (port.empty()) return;
  const std::wstring name = port.ToStdWstring();
  velmora::DeviceInfo record = velmora::GetDeviceInfo(name, node);
  auto& replay = GetReplayDialog();
  const bool replayPort = replay && replay->GetReplayPort() == port;
  // A default hardwareID means the library has no record for this node, so on the port being
  // replayed the one held by the replay dialog takes its place.
  if (replayPort && record.hardwareID == velmora::ServiceHardwareTypeID{})
    record = replay->GetDeviceInfo(node);
  const DeviceInfoCache::Stored stored = deviceInfo_.Store(name, node, record);
  if (!stored.stored) return;
  // The update text is limited to the store that reports firstKnown, so later refreshes do not
  // repeat the message, and replayed nodes do not raise it.
  if (stored.firstKnown && !replayPort) {
    if (auto& about = GetAboutDialog()) {
      const wxString update = about->GetFirmwareUpdateText(port, record);
      if (!update.empty()) AddStatusMessage(3, "New firmware available for " + update);
    }
  }
  if (stored.changed) {
    RefreshNodeColours();
    // Forced, because the node may already be in the port's set, and UpdateNodeList would then
    // return without telling the dialogs that its record changed.
    UpdateNodeList(name, node, false, true);
  }
}

void VelmoraStudio::RemovePortDeviceInfo(const wxString& port) {
  if (!port.empty()) deviceInfo_.RemovePort(port.ToStdWstring());
}

wxString VelmoraStudio::GetNodeName(uint32_t node, const wxString& port, bool shortForm) {
  return NodeDisplayName(node, GetDeviceInfo(port, node), shortForm);
}

wxColour VelmoraStudio::GetNodeColour(uint32_t node) {
  const velmora::DeviceInfo record = GetDeviceInfo(selectedPort_, node);
  const RgbaColour& colour = settings_.GetNodeInfo(record.GetNodeID(), record.serialNr).colour;
  return wxColour(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha());
}

// Works on a copy of the control's items and writes them back if a text differs. nodes runs in and
// out with the items, and the result is what UpdateNodeChoiceState reports, not whether the
// control was refilled.
bool VelmoraStudio::UpdateNodeChoice(wxItemContainer* choice, std::vector<uint32_t>& nodes,
                                     int node, const wxString& port) {
  if (!choice) return false;
  NodeChoiceState state;
  for (unsigned i = 0; i < choice->GetCount(); ++i) state.items.push_back(choice->GetString(i));
  state.selection = choice->GetSelection();
  state.nodes = nodes;
  const wxString on = port.empty() ? selectedPort_ : port;
  const bool changed = UpdateNodeChoiceState(
      state, node, [&](uint32_t id) { return GetDeviceInfo(on, id); },
      [&] { return GetNodeIDs(on); });
  bool same = state.items.size() == choice->GetCount();
  for (unsigned i = 0; same && i < choice->GetCount(); ++i)
    same = choice->GetString(i) == state.items[i];
  if (!same) {
    choice->Clear();
    for (const wxString& item : state.items) choice->Append(item);
  }
  // Clear drops the selection, so it is set again after a refill. A negative index means there is
  // none to set.
  if (state.selection >= 0) choice->SetSelection(state.selection);
  nodes = state.nodes;
  return changed;
}

// A node without an entry counts as shown, so nodes appear until their flag is set to false.
bool VelmoraStudio::IsNodeShown(uint32_t node) const {
  const auto port = nodeShown_.find(selectedPort_);
  if (port == nodeShown_.end()) return true;
  const auto flag = port->second.find(node);
  return flag == port->second.end() || flag->second;
}

// Looking up an unseen port adds an empty set for it, which is why this is not const. The result
// is a copy, so callers may change portNodes_ while they loop over it.
std::vector<uint32_t> VelmoraStudio::GetNodeIDs(const wxString& port) {
  const auto& set = portNodes_[port];
  return {set.begin(), set.end()};
}

// Adding a known node is silent unless forced. A removal is posted even if the node was not in the
// set.
void VelmoraStudio::UpdateNodeList(const std::wstring& port, uint32_t node, bool removed,
                                   bool force) {
  if (removed) {
    portNodes_[port].erase(node);
    if (guiListener_) guiListener_->NodesDropped(port, node);
    ForgetNodePlotState(port, node);
  } else if (!portNodes_[port].insert(node).second && !force) {
    return;
  }
  PostNodeUpdate(port, static_cast<int>(node), removed);
}

void VelmoraStudio::ClearPortNodes(const std::wstring& port, bool keepGateway) {
  std::optional<uint32_t> gateway;
  if (keepGateway) {
    std::vector<std::pair<uint32_t, velmora::DeviceInfo>> nodes;
    // The gateway must be picked before the erase below, since the choice is made from the port's
    // current nodes.
    for (uint32_t node : GetNodeIDs(port)) nodes.emplace_back(node, GetDeviceInfo(port, node));
    gateway = DirectGatewayToKeep(nodes);
  }
  portNodes_.erase(port);
  if (guiListener_) guiListener_->NodesDropped(port);
  if (gateway) portNodes_[port] = {*gateway};
  // A closed port's nodes leave the legend with it; they come back with the
  // samples of its next session.
  if (!keepGateway && legend_ && wxString(port) == selectedPort_) legend_->Reset();
  // Node -1 tells the dialogs that the whole port changed, not one node.
  PostNodeUpdate(port, -1, true);
}

void VelmoraStudio::PostNodeUpdate(const wxString& port, int node, bool removed) {
  // Captured by value, so the closure does not depend on the caller's arguments.
  PostToDialogs(DialogRoute::NodeList, [port, node, removed](DialogEvents& dialog) {
    dialog.NodeListUpdated(port, node, removed);
  });
}
