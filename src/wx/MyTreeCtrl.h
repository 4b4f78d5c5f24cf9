// The firmware dialog's device tree: a tree control whose items carry a
// device's node ID, sort key and gateway flag (NodeTreeItem), sorted gateways
// first and then by sort key, and which asks no size of its own (the layout
// alone sizes it). The class is dynamically creatable by its name
// ("MyTreeCtrl", base wxTreeCtrl).
#pragma once

#include <wx/treectrl.h>

#include "wx/firmware/FirmwareTreeModel.h"

// The data of one item: the root and the ports have node ID 0; a port's sort
// key is the number its name ends in.
class NodeTreeItem : public wxTreeItemData {
public:
  explicit NodeTreeItem(const FirmwareTreeKey& key) : key(key) {}
  FirmwareTreeKey key;
};

class MyTreeCtrl : public wxTreeCtrl {
public:
  MyTreeCtrl() = default;
  // Hidden root, twist buttons, named "treeCtrl".
  explicit MyTreeCtrl(wxWindow* parent);

  // The item's data; null for an item without one.
  const NodeTreeItem* GetNodeItem(const wxTreeItemId& item) const;

protected:
  wxSize DoGetBestSize() const override;
  int OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second) override;

private:
  wxDECLARE_DYNAMIC_CLASS(MyTreeCtrl);
};
