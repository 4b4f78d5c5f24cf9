/*
 * Condenses the selected tree item into plain values so that the power-management rules can judge
 * it without touching the control.
 */
#include "wx/TreeSelection.h"

#include <wx/treectrl.h>

std::optional<SelectedTreeItem> ReadTreeSelection(const wxTreeCtrl& tree) {
  const wxTreeItemId item = tree.GetSelection();
  // Without a selection the rules receive nullopt, not an item with empty text.
  if (!item.IsOk()) return std::nullopt;
  SelectedTreeItem selected;
  selected.text = tree.GetItemText(item);
  const wxTreeItemId parent = tree.GetItemParent(item);
  if (parent.IsOk() && parent != tree.GetRootItem()) selected.parentText = tree.GetItemText(parent);
  selected.hasChildren = tree.ItemHasChildren(item);
  return selected;
}

PowerManagementSelection GetPowerManagementSelection(const wxTreeCtrl& tree) {
  return GetPowerManagementSelection(ReadTreeSelection(tree));
}
