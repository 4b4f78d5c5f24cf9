/*
 * Orders the tree's items by the keys stored in their data.
 */
#include "wx/MyTreeCtrl.h"

wxIMPLEMENT_DYNAMIC_CLASS(MyTreeCtrl, wxTreeCtrl);

MyTreeCtrl::MyTreeCtrl(wxWindow* parent)
    : wxTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxTR_HIDE_ROOT | wxTR_TWIST_BUTTONS, wxDefaultValidator, "treeCtrl") {}

const NodeTreeItem* MyTreeCtrl::GetNodeItem(const wxTreeItemId& item) const {
  if (!item.IsOk()) return nullptr;
  // The cast gives null for an item without data or with data of another type.
  return dynamic_cast<const NodeTreeItem*>(GetItemData(item));
}

wxSize MyTreeCtrl::DoGetBestSize() const { return wxDefaultSize; }

int MyTreeCtrl::OnCompareItems(const wxTreeItemId& first, const wxTreeItemId& second) {
  const NodeTreeItem* a = GetNodeItem(first);
  const NodeTreeItem* b = GetNodeItem(second);
  // An item without node data takes part with a default key.
  return CompareFirmwareTreeKeys(a ? a->key : FirmwareTreeKey{}, b ? b->key : FirmwareTreeKey{});
}
