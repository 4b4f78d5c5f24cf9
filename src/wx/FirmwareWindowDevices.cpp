// The firmware dialog's devices and their tree: the main window's node and
// port reports, the refresh, and the tree kept in line with the devices.
#include <wx/event.h>

#include "wx/FirmwareWindow.h"
#include "wx/MyTreeCtrl.h"
#include "wx/firmware/FirmwareFrame.h"

namespace {

// Returns the first direct child of the parent that the predicate accepts; grandchildren are not
// searched. An invalid id means no match, which UpdateTree takes as the sign to append a new item.
wxTreeItemId FirmwareTreeChild(const MyTreeCtrl& tree, const wxTreeItemId& parent,
                               const std::function<bool(const wxTreeItemId&)>& match) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree.GetFirstChild(parent, cookie); child.IsOk();
       child = tree.GetNextChild(parent, cookie)) {
    if (match(child)) return child;
  }
  return {};
}

}  // namespace

// The tree is rebuilt only when the device list reports that the node's news changed something.
// False lets the rebuild validate only if the selected node differs afterwards.
void FirmwareWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  if (!devices_.NodeUpdate(*rules_, port, node, removed)) return;
  UpdateTree(false);
}

void FirmwareWindow::SerialUpdate(const wxString& port, bool open, bool statusChange) {
  // A port merely selected in the main window changes nothing here.
  if (!statusChange) return;
  devices_.SerialUpdate(port, open);
  // Worked out before UpdateTree, which may move the selection. A device's parent item carries the
  // port name as its text, so comparing that text tells whether the selected device hangs on the
  // port that opened or closed. If so, validation is forced even though the node number stays the
  // same.
  bool selectedOnPort = false;
  if (deviceTree_) {
    const wxTreeItemId selected = deviceTree_->GetSelection();
    const wxTreeItemId parent =
        selected.IsOk() ? deviceTree_->GetItemParent(selected) : wxTreeItemId();
    selectedOnPort = parent.IsOk() && deviceTree_->GetItemText(parent) == port;
  }
  UpdateTree(selectedOnPort);
}

// Starts over: the model and the tree are emptied together so that neither refers to items the
// other has lost. Then the known nodes are fed through NodeUpdate one by one, as if each had just
// been reported.
void FirmwareWindow::OnButtonRefresh(wxCommandEvent&) {
  devices_.KeepUpdating();
  treeModel_.Clear();
  if (deviceTree_) deviceTree_->DeleteAllItems();
  // A blank local record is validated here, so no listed device's record is passed while the tree
  // is empty.
  FirmwareDevice cleared;
  ValidateFile(cleared);
  for (const auto& [port, nodes] : rules_->GetPortNodes()) {
    for (const uint32_t node : nodes) NodeUpdate(port, static_cast<int>(node), false);
  }
}

// Selects an item without running the selection handlers. Both events are blocked until the
// blocker leaves scope at the end of the method.
void FirmwareWindow::SelectTreeItem(const wxTreeItemId& item) {
  // The rebuild decides itself whether the selection is validated again.
  wxEventBlocker quiet(deviceTree_, wxEVT_TREE_SEL_CHANGED);
  quiet.Block(wxEVT_TREE_SEL_CHANGING);
  deviceTree_->SelectItem(item);
}

// Brings the tree in line with the model, reusing existing items: ports are found by their text,
// devices by node number under their port. The old selection is read first and handed to the
// model, which answers with the device to select now, if there is one. With force, validation runs
// even when the selected node has not changed.
void FirmwareWindow::UpdateTree(bool force) {
  if (!deviceTree_) return;
  MyTreeCtrl& tree = *deviceTree_;
  tree.Freeze();
  // -1 stands for no selected node, both here and for the new choice, so two empty selections
  // compare as equal.
  int previousNode = -1;
  wxString previousPort;
  const wxTreeItemId selected = tree.GetSelection();
  if (const NodeTreeItem* data = tree.GetNodeItem(selected)) previousNode = data->key.nodeID;
  if (selected.IsOk()) {
    const wxTreeItemId parent = tree.GetItemParent(selected);
    if (parent.IsOk()) previousPort = tree.GetItemText(parent);
  }
  wxTreeItemId root = tree.GetRootItem();
  if (!root.IsOk()) root = tree.AddRoot("Root", -1, -1, new NodeTreeItem(FirmwareTreeKey{}));

  const auto choice =
      treeModel_.Update(devices_.Devices(), rules_->GetUserMode(), previousPort, previousNode);
  wxTreeItemId chosen;
  for (const FirmwareTreeModel::PortItem& port : treeModel_.Ports()) {
    wxTreeItemId portItem = FirmwareTreeChild(
        tree, root, [&](const wxTreeItemId& item) { return tree.GetItemText(item) == port.text; });
    if (!portItem.IsOk()) {
      portItem = tree.AppendItem(root, port.text, -1, -1, new NodeTreeItem(port.key));
      tree.SetItemBold(portItem);
    }
    tree.SetItemImage(portItem, port.icon);
    for (const FirmwareTreeModel::DeviceItem& device : port.devices) {
      wxTreeItemId item = FirmwareTreeChild(tree, portItem, [&](const wxTreeItemId& child) {
        const NodeTreeItem* data = tree.GetNodeItem(child);
        return data && data->key.nodeID == device.key.nodeID;
      });
      if (!item.IsOk()) {
        item = tree.AppendItem(portItem, device.text, -1, -1, new NodeTreeItem(device.key));
      } else if (auto* data = dynamic_cast<NodeTreeItem*>(tree.GetItemData(item))) {
        // The item was matched by node number alone, so the whole key is replaced in case its
        // other parts have changed.
        data->key = device.key;
      }
      tree.SetItemText(item, device.text);
      tree.SetItemImage(item, device.icon);
      // The port has to match as well as the node, since the same node number may appear under two
      // ports.
      if (choice && choice->port == port.text && choice->nodeID == device.key.nodeID) chosen = item;
    }
    tree.SortChildren(portItem);
  }
  tree.SortChildren(root);
  tree.ExpandAll();
  if (chosen.IsOk()) SelectTreeItem(chosen);
  UpdatePageTitle(GetDevice(0));
  UpdateControlsState();
  const int chosenNode = choice ? choice->nodeID : -1;
  // SelectTreeItem kept the tree's own event quiet, so the handler is called directly here, once
  // at most. Going from node 5 to node 5 without force does nothing; going from node 5 to no
  // choice compares -1 with 5 and validates.
  if (IsShown() && (force || chosenNode != previousNode)) {
    wxTreeEvent changed(wxEVT_TREE_SEL_CHANGED, &tree, chosen);
    OnTreeSelChanged(changed);
  }
  tree.Thaw();
}

// Port items are the direct children of the root. Vetoing their events leaves device items, one
// level deeper, unaffected.
void FirmwareWindow::VetoPortItem(wxTreeEvent& event) {
  const wxTreeItemId item = event.GetItem();
  if (item.IsOk() && deviceTree_ && deviceTree_->GetItemParent(item) == deviceTree_->GetRootItem())
    event.Veto();
}

void FirmwareWindow::OnTreeSelChanged(wxTreeEvent&) { ValidateFile(GetDevice(0)); }
