// Reads what the power-management selection needs of a tree control's
// selected item.
#pragma once

#include <optional>

#include "wx/sensor/SensorLabels.h"

class wxTreeCtrl;

// The selected item's text, its parent's text unless the parent is the root,
// and whether it has children; none without a selection.
std::optional<SelectedTreeItem> ReadTreeSelection(const wxTreeCtrl& tree);

// The power-management descriptor kind and instance of the tree's selected
// item.
PowerManagementSelection GetPowerManagementSelection(const wxTreeCtrl& tree);
